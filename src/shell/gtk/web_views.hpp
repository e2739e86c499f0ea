#pragma once
// New WebKit views: a page's own, and a page's new window beside its opener.
// Main thread only.

#include <webkit2/webkit2.h>

#include <vector>

#include "shell/backend/platform.hpp"
#include "shell/gtk/g_ref.hpp"

namespace shell::gtk {

// Adds the scripts to every page the manager's views load, each in its world.
void add_page_scripts(WebKitUserContentManager* scripts, const std::vector<PageScript>& sources);

// A view in `context`, with the window's media policy and a script manager of its own.
GRef<WebKitWebView> new_view(WebKitWebContext* context, const WebviewWindowSpec& spec);

// A view for a page's new window: in the opener's web process, with the
// opener's media policy. Its pages run the opener's page scripts: the engine
// takes them from the opener, whatever this view's own manager holds.
GRef<WebKitWebView> view_related_to(WebKitWebView* opener);

}  // namespace shell::gtk
