#pragma once
// The title bar of a window for pages from anywhere: the page's host with the
// state of its connection (WindowConfig::shows_page_location) and a button
// that closes the window as the user would (WindowConfig::cancel_label).
// Main thread.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/window_config.hpp"

namespace shell::gtk {

// A header bar for `window`, following `view`; it lives as long as the window.
GtkWidget* page_title_bar(GtkWindow* window, WebKitWebView* view, const WindowConfig& config);

}  // namespace shell::gtk
