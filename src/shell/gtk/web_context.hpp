#pragma once
// The engine context all of the application's webviews share: where website
// data is kept, the shell's own schemes, downloads, a test's trusted
// certificate, and the web-process extension that carries the page API's
// bridge (from the lib/ folder beside the executable's bin/). Main thread.

#include <webkit2/webkit2.h>

#include "shell/gtk/gtk_platform.hpp"
#include "shell/gtk/host.hpp"

namespace shell::gtk {

// The script world that holds the bridge, in every frame.
inline constexpr const char* kBridgeWorldName = "shell-bridge";

// `host` must outlive the context. The caller owns the reference returned.
// Without the extension the process ends with a line on stderr: pages would
// have no safe road to the shell.
WebKitWebContext* make_web_context(const GtkOptions& options, Host& host);

}  // namespace shell::gtk
