#pragma once
// A page's command request as a backend hands it to the shell: the head
// first, then the body piece by piece once the shell has admitted it.

#include <optional>
#include <string>
#include <string_view>

#include "shell/ipc_respond.hpp"

namespace shell {

// The head of a command request from a page, as the backend received it.
// The shell decides on it before a byte of the body is read.
struct IpcRequestHead {
  std::string webview_label;
  std::optional<std::string> command;  // percent-decoded, exactly as the page passed it
  std::optional<std::string> invoke_key;
  std::optional<std::string> origin;  // the Origin header the engine set
  // The calling document, as the bridge names it on keyed requests.
  std::optional<std::string> document;
};

// Where the body of an admitted request goes, piece by piece as the backend
// reads it (JSON arguments). Main thread.
class IpcBodySink {
 public:
  virtual ~IpcBodySink() = default;
  // false: the shell has answered the request; read no more and call nothing else.
  virtual bool append(std::string_view piece) = 0;
  // The whole body has come, or it could not be read to its end (`read_error`).
  virtual void finish(std::optional<std::string> read_error) = 0;
};

}  // namespace shell
