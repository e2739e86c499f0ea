#pragma once
// The asset scheme: the shell's embedded files on their own local origin.

#include <webkit2/webkit2.h>

#include "shell/gtk/host.hpp"

namespace shell::gtk {

// `host` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, Host& host);

}  // namespace shell::gtk
