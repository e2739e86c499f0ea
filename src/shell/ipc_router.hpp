#pragma once
// The road of one page request: the invoke key, the command name, the calling
// page's origin and the permission check on the request's head; then the body,
// bounded in size and nesting, to a plugin's command or the application's
// handler.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "shell/backend/ipc_request.hpp"
#include "shell/ipc_arguments.hpp"
#include "util/result.hpp"
#include "util/url.hpp"

namespace shell {

class AppCore;

// A request body larger than this is refused before it is all read. Command
// arguments are small JSON objects; the largest a page sends (rows to store)
// stay far below.
inline constexpr std::size_t kMaxIpcBodyBytes = 16 * 1024 * 1024;

// The calling page's URL from a request's Origin header (nullopt: absent).
util::Result<util::Url> page_url_from_origin_header(std::optional<std::string_view> header);

// The answers of the shell itself.
std::string command_not_found_error(std::string_view command);
std::string invalid_argument_error(std::string_view command, std::string_view argument,
                                   std::string_view problem);

// The status that finishes a request whose invoke key does not match.
inline constexpr int kRefusedKeyStatus = 403;

// Main thread. Answers every request at most once. A request whose invoke key
// does not match is finished with an empty kRefusedKeyStatus, which the page
// never settles, and its body is never read. Returns where an admitted request's body goes.
std::unique_ptr<IpcBodySink> admit_ipc_request(AppCore& core, IpcRequestHead head,
                                               IpcRespond respond);

}  // namespace shell
