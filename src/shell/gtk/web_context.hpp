#pragma once
// An engine context: where website data is kept, the shell's own schemes,
// downloads, the user's preferred languages, a test's trusted certificate,
// and the web-process extension that carries the page API's bridge (from the
// lib/ folder beside the executable's bin/). The application's webviews share
// one; a window with a data folder of its own has a context of its own, made
// the same way. Main thread.

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "shell/gtk/g_ref.hpp"
#include "shell/gtk/gtk_platform.hpp"
#include "shell/gtk/host.hpp"

namespace shell::gtk {

// The script world that holds the bridge, in every frame.
inline constexpr const char* kBridgeWorldName = "shell-bridge";

// Website data goes to `data_folder` when given, else to the application's
// own folders. `host` must outlive the context. Without the extension the
// process ends with a line on stderr: pages would have no safe road to the
// shell.
GRef<WebKitWebContext> make_web_context(
    const GtkOptions& options, Host& host,
    const std::optional<std::string>& data_folder = std::nullopt);

}  // namespace shell::gtk
