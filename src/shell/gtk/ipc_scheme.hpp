#pragma once
// The IPC scheme: pages' command requests. The calling webview is the one the
// engine names, the caller's origin is the Origin header the engine set, the
// command is a header of its own; the body is read only once the shell has
// admitted the rest, and the answer may come from any thread.

#include <webkit2/webkit2.h>

#include "shell/gtk/host.hpp"

namespace shell::gtk {

// `host` must outlive the context.
void register_ipc_scheme(WebKitWebContext* context, Host& host);

}  // namespace shell::gtk
