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
#include "shell/invoke.hpp"
#include "shell/ipc_arguments.hpp"
#include "shell/shell_config.hpp"
#include "util/result.hpp"
#include "util/url.hpp"

namespace shell {

// What the road needs of the application it serves, and all it knows of it.
class IpcHost {
 public:
  virtual const std::string& invoke_key() const = 0;
  // The window of the webview a request came from; nullopt when it has none.
  virtual std::optional<std::string> window_of_webview(std::string_view webview) const = 0;
  // A window whose pages take no commands.
  virtual bool is_isolated_window(std::string_view window) const = 0;
  // Passes, or fails with the refusal the page receives.
  virtual util::Status check_permission(const CallerInfo& caller) const = 0;
  // Main thread: an admitted request with its arguments, to whatever answers it.
  virtual void dispatch(InvokeRequest request) = 0;

 protected:
  ~IpcHost() = default;
};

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
// never settles, and its body is never read. Returns where an admitted
// request's body goes; the body may still be coming in when the host is gone.
std::unique_ptr<IpcBodySink> admit_ipc_request(const std::shared_ptr<IpcHost>& host,
                                               IpcRequestHead head, IpcRespond respond);

}  // namespace shell
