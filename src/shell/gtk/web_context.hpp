#pragma once
// The engine context all of the application's webviews share: where website
// data is kept, the shell's own schemes, downloads, and a test's trusted
// certificate. Main thread.

#include <webkit2/webkit2.h>

#include "shell/gtk/gtk_platform.hpp"
#include "shell/gtk/host.hpp"

namespace shell::gtk {

// `host` must outlive the context. The caller owns the reference returned.
WebKitWebContext* make_web_context(const GtkOptions& options, Host& host);

}  // namespace shell::gtk
