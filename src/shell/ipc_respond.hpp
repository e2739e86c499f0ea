#pragma once
// How a page's command request is finished: an HTTP-like status and a JSON
// body. Callable once, from any thread.

#include <functional>
#include <string>

namespace shell {

using IpcRespond = std::function<void(int status, std::string body)>;

}  // namespace shell
