#pragma once
// The road of one page request: the invoke key, the calling page's origin,
// the permission check, then a plugin's command or the application's handler.

#include <optional>
#include <string_view>

#include "shell/platform.hpp"
#include "util/result.hpp"
#include "util/url.hpp"

namespace shell {

class AppCore;

// The calling page's URL from a request's Origin header (nullopt: absent).
util::Result<util::Url> page_url_from_origin_header(std::optional<std::string_view> header);

// The answers of the shell itself.
std::string command_not_found_error(std::string_view command);
std::string invalid_argument_error(std::string_view command, std::string_view argument,
                                   std::string_view problem);

// Main thread. Answers every request at most once; a request whose invoke key
// does not match is finished with an empty 403, which the page never settles.
void route_ipc_request(AppCore& core, IpcRequest request, IpcRespond respond);

}  // namespace shell
