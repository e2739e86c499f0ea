#pragma once
// A page's command requests as messages of the web-process extension: the
// engine's own channel between a web process and this one, one message there
// and its reply back. The calling webview is the one the message came to; the
// document's origin is the one the extension read in the bridge's script
// world, which no page code reaches (the engine's, as in the Origin header of
// the IPC scheme's requests); the invoke key is the bridge's. The shell
// decides on them as on the scheme's requests.

#include <webkit2/webkit2.h>

#include "shell/gtk/host.hpp"

namespace shell::gtk {

// Main thread. Whether `message` was a command request; if so it is answered
// by a reply, at most once, from any thread.
bool receive_command_message(Host& host, WebKitWebView* view, WebKitUserMessage* message);

}  // namespace shell::gtk
