/*
 * Checks a page's command request in two stages: admit_ipc_request tests the head (invoke key,
 * command, Origin, the webview's window, isolation, permission), and when it passes returns a
 * PendingRequest that gathers the body, parses it as IpcArguments and gives the finished
 * InvokeRequest to the host's dispatch. A mismatched key is answered through the bare respond
 * callable; every later refusal goes through a Responder, which owns respond from then on. The
 * pending request holds the host weakly, so a body that completes after shutdown is dropped rather
 * than dispatched.
 */
#include "shell/ipc_router.hpp"

#include <algorithm>

namespace shell {

namespace {

// Any other byte, such as DEL or a non-ASCII byte, fails the Origin check before URL parsing is
// tried.
bool is_visible_ascii_or_tab(char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e); }

std::string invalid_args_error(std::string_view command, std::string_view problem) {
  return "invalid args for command " + std::string(command) + ": " + std::string(problem);
}

// What a request's head must show before its body is read; gives the calling window.
util::Result<std::string> admitted_window(const IpcHost& host, const IpcRequestHead& head) {
  // A missing key is refused here; admit_ipc_request answers 403 only for a key that is present
  // and differs.
  if (!head.invoke_key) return util::Error{"missing invoke key"};
  if (!head.command) return util::Error{"no command in the request"};
  const auto page_url = page_url_from_origin_header(head.origin);
  if (!page_url) return util::Error{page_url.error()};
  auto window = host.window_of_webview(head.webview_label);
  if (!window) return util::Error{"unknown webview \"" + head.webview_label + "\""};
  if (host.is_isolated_window(*window)) {
    return util::Error{"window \"" + *window + "\" takes no commands"};
  }
  // Checked last, once the window is known and not isolated, so the check sees the command,
  // window, label and page URL.
  const util::Status allowed =
      host.check_permission({*head.command, *window, head.webview_label, *page_url});
  if (!allowed) return util::Error{allowed.error()};
  return std::move(*window);
}

std::string body_too_large_error(std::string_view command) {
  // With the 16 MiB limit this reads "larger than 16 MiB"; integer division would round a limit
  // that is not whole MiB down.
  return invalid_args_error(command, "the request body is larger than " +
                                         std::to_string(kMaxIpcBodyBytes / (1024 * 1024)) + " MiB");
}

// An admitted request waiting for its body. It holds the host weakly: the
// body may still be coming in when the application shuts down.
class PendingRequest final : public IpcBodySink {
 public:
  PendingRequest(const std::shared_ptr<IpcHost>& host, InvokeRequest request)
      : host_(host), request_(std::move(request)) {}

  bool append(std::string_view piece) override {
    // Comparing against the room left cannot overflow, since body_ never grows past the limit:
    // with 10 bytes of room, an 11-byte piece is refused and nothing of it is kept.
    if (piece.size() > kMaxIpcBodyBytes - body_.size()) {
      request_.responder.reject(body_too_large_error(request_.command));
      return false;
    }
    body_.append(piece);
    return true;
  }

  void finish(std::optional<std::string> read_error) override {
    if (read_error) {
      request_.responder.reject(invalid_args_error(
          request_.command, "the request body could not be read: " + *read_error));
      return;
    }
    // body_ is moved out here and not touched again.
    auto args = IpcArguments::from_text(std::move(body_));
    if (!args) {
      request_.responder.reject(invalid_args_error(request_.command, args.error()));
      return;
    }
    // Locked only after parsing, so a request whose host is gone is still rejected for bad
    // arguments first.
    const std::shared_ptr<IpcHost> host = host_.lock();
    if (!host) return;  // the responder answers that the command ended unanswered
    request_.args = std::move(*args);
    host->dispatch(std::move(request_));
  }

 private:
  std::weak_ptr<IpcHost> host_;
  InvokeRequest request_;  // its arguments come with the body
  std::string body_;
};

}  // namespace

util::Result<util::Url> page_url_from_origin_header(std::optional<std::string_view> header) {
  if (!header) return util::Error{"missing Origin header"};
  if (!std::all_of(header->begin(), header->end(), is_visible_ascii_or_tab)) {
    return util::Error{"Origin header value must be a string"};
  }
  auto url = util::parse_url(*header);
  if (!url) return util::Error{"Origin header is not a valid URL"};
  return std::move(*url);
}

std::string command_not_found_error(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

std::string invalid_argument_error(std::string_view command, std::string_view argument,
                                   std::string_view problem) {
  return "invalid args `" + std::string(argument) + "` for command `" + std::string(command) +
         "`: " + std::string(problem);
}

std::unique_ptr<IpcBodySink> admit_ipc_request(const std::shared_ptr<IpcHost>& host,
                                               IpcRequestHead head, IpcRespond respond) {
  // Answered before a Responder exists, so the refusal is the bare status with an empty body, and
  // returning nullptr means the body is never read.
  if (head.invoke_key && *head.invoke_key != host->invoke_key()) {
    respond(kRefusedKeyStatus, "");
    return nullptr;
  }
  Responder responder(std::move(respond));
  auto window = admitted_window(*host, head);
  if (!window) {
    responder.reject(window.error());
    return nullptr;
  }
  // The arguments stay empty until finish parses the body.
  return std::make_unique<PendingRequest>(
      host,
      InvokeRequest{std::move(*head.command), IpcArguments(), std::move(*window),
                    std::move(head.webview_label), std::move(responder), std::move(head.document)});
}

}  // namespace shell
