// A test's page sends requests as the desktop backend's pages do: the head
// first, then the body of an admitted request in pieces.

#include "shell/headless/headless_platform.hpp"

namespace shell::headless {

// Reads from where the last read stopped and advances the count by what it got. substr clamps at
// the end, so a 100-byte body read in pieces of 64 gives 64, then 36, then empty from then on.
std::string_view RequestBody::read(std::size_t size) {
  const std::string_view piece = std::string_view(text_).substr(read_, size);
  read_ += piece.size();
  return piece;
}

// Finds the key the page would send by locating the marker in the window's first page script and
// parsing the JSON text from there up to the next semicolon. An unknown webview, no scripts, no
// marker or a value that is not a JSON string all give an empty string.
std::string HeadlessPlatform::page_invoke_key(const std::string& webview) const {
  const WindowRecord* record = window(webview);
  if (record == nullptr || record->spec.page_scripts.empty()) return {};
  const std::string& bridge = record->spec.page_scripts.front().source;
  constexpr std::string_view kMarker = "const KEY = ";
  const std::size_t at = bridge.find(kMarker);
  if (at == std::string::npos) return {};
  const std::size_t start = at + kMarker.size();
  const auto key =
      nlohmann::json::parse(bridge.substr(start, bridge.find(';', start) - start), nullptr, false);
  return key.is_string() ? key.get<std::string>() : std::string();
}

void HeadlessPlatform::document_gone(const std::string& webview, const std::string& document) {
  delegate_->on_document_gone({webview, document});
}

// Returns the request id at once. The reply is stored under that id whenever the delegate's
// respond callback runs, possibly on another thread, so callers read it with reply or
// wait_for_reply. For key and document, an unset outer optional means the default (the page's own
// key, the window's main document), while a set but empty one sends none.
int HeadlessPlatform::send_request(const std::string& webview, std::optional<std::string> command,
                                   std::shared_ptr<RequestBody> body,
                                   std::optional<std::string> origin,
                                   std::optional<std::optional<std::string>> key,
                                   std::optional<std::optional<std::string>> document) {
  const WindowRecord* record = window(webview);
  // With no window record the document stays unset and the head carries none.
  if (!document && record != nullptr) document = record->main_document;
  int id = 0;
  {
    // Ids are taken under the replies mutex because respond callbacks on other threads use the
    // same shared state.
    std::lock_guard lock(replies_->mutex);
    id = replies_->next_request++;
  }
  IpcRequestHead head{webview, std::move(command),
                      key ? *key : std::optional<std::string>(page_invoke_key(webview)),
                      std::move(origin), document.value_or(std::nullopt)};
  // The callback captures replies_ and the id, not this, and insert_or_assign keeps only the
  // latest reply for an id.
  std::unique_ptr<IpcBodySink> sink = delegate_->on_ipc_request(
      std::move(head), [replies = replies_, id](int status, std::string text) {
        {
          std::lock_guard lock(replies->mutex);
          replies->by_request.insert_or_assign(id, Reply{status, std::move(text)});
        }
        replies->came.notify_all();
      });
  // Without a sink the body is never read, so its bytes_read stays zero.
  if (sink) read_body_later(std::move(sink), std::move(body));
  return id;
}

int HeadlessPlatform::send_request(const std::string& webview, std::optional<std::string> command,
                                   const nlohmann::json& args, std::optional<std::string> origin,
                                   std::optional<std::optional<std::string>> key,
                                   std::optional<std::optional<std::string>> document) {
  // The arguments become one JSON body; key and document defaults are the same as above.
  return send_request(webview, std::move(command), std::make_shared<RequestBody>(args.dump()),
                      std::move(origin), std::move(key), std::move(document));
}

// Each main-thread task reads one piece of at most 64 KiB, appends it and posts the next task. A
// 150 KiB body takes appends of 64, 64 and 22 KiB, then a fourth task that finishes. A false from
// append stops reading: the rest stays unread and finish is never called.
void HeadlessPlatform::read_body_later(std::shared_ptr<IpcBodySink> sink,
                                       std::shared_ptr<RequestBody> body) {
  // As much as a backend reads of a body at a time.
  constexpr std::size_t kPiece = 64 * 1024;
  post_to_main([this, sink = std::move(sink), body = std::move(body)]() mutable {
    const std::string_view piece = body->read(kPiece);
    if (piece.empty()) {
      sink->finish(std::nullopt);
    } else if (sink->append(piece)) {
      read_body_later(std::move(sink), std::move(body));
    }
  });
}

std::optional<Reply> HeadlessPlatform::reply(int request) const {
  // A zero wait returns a reply only if it has already come.
  return wait_for_reply(request, std::chrono::milliseconds::zero());
}

std::optional<Reply> HeadlessPlatform::wait_for_reply(int request,
                                                      std::chrono::milliseconds guard) const {
  std::unique_lock lock(replies_->mutex);
  // wait_for checks the predicate first, so a stored reply returns without waiting. After a
  // timeout the lookup below still runs and gives nullopt.
  replies_->came.wait_for(lock, guard, [&] { return replies_->by_request.contains(request); });
  const auto found = replies_->by_request.find(request);
  if (found == replies_->by_request.end()) return std::nullopt;
  return found->second;
}

std::optional<PlatformDelegate::Asset> HeadlessPlatform::asset(const std::string& path) {
  return delegate_->on_asset_request(path);
}

}  // namespace shell::headless
