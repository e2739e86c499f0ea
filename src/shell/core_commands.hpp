#pragma once
// The commands the shell answers itself: a page's events ("plugin:event|…")
// and the calling window's controls ("plugin:window|…").

#include <functional>
#include <string_view>

#include "shell/invoke.hpp"

namespace shell {

class AppCore;
using CoreCommandFn = std::function<void(AppCore& core, InvokeRequest request)>;

// nullptr when the key names no command of the shell's own.
const CoreCommandFn* find_core_command(std::string_view key);

}  // namespace shell
