#pragma once
// Hands a URL to the system's default handler through the system opener, which
// takes only http, https, mailto and tel URLs and never goes through a shell.
// Whatever the system answers is dropped: the caller refuses the navigation,
// window or download whether or not the URL could be opened.

#include <string_view>

#include "shell/app.hpp"

namespace ume {

void open_externally(shell::AppHandle& app, std::string_view url);

}  // namespace ume
