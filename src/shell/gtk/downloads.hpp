#pragma once
// Downloads of a web context: the shell decides each one, asked for the view
// it began in, once the engine knows the server's suggested file name; the
// file goes where the verdict says, never onto an existing file. Main thread.

#include <webkit2/webkit2.h>

#include "shell/gtk/host.hpp"

namespace shell::gtk {

// `host` must outlive the context.
void watch_downloads(WebKitWebContext* context, Host& host);

}  // namespace shell::gtk
