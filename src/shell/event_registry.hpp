#pragma once
// Who listens to which event: native listeners (called where the event is
// emitted) and documents of pages (whose listeners run in that document only,
// reached through the backend). Safe from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace shell {

struct Event {
  std::string name;
  std::string payload;  // JSON text
  bool operator==(const Event&) const = default;
};

using EventHandler = std::function<void(const Event&)>;
using ListenerId = std::uint64_t;

// One document of a webview (every frame's document is one), as the backend
// names it. Pages cannot choose the name: the backend's side in the engine
// sets it on their requests.
struct DocumentRef {
  std::string webview;
  std::string document;
  bool operator==(const DocumentRef&) const = default;
};

struct PageListener {
  ListenerId id;
  DocumentRef document;
  std::uint64_t page_handler;  // the document's own callback number
};

// A page's bound on listeners: each document keeps at most this many.
inline constexpr std::size_t kMaxListenersPerDocument = 512;
// Every emit compares names, and every delivery carries one: at most this many bytes.
inline constexpr std::size_t kMaxEventNameLength = 256;

// Event names: letters, digits, '-', '/', ':' and '_', at least one and at
// most kMaxEventNameLength.
util::Status check_event_name(std::string_view name);

class EventRegistry {
 public:
  ListenerId listen(std::string name, EventHandler handler);
  // Removed before its handler runs, so the handler runs at most once.
  ListenerId once(std::string name, EventHandler handler);
  // Fails when the document holds kMaxListenersPerDocument listeners already.
  util::Result<ListenerId> listen_page(std::string name, DocumentRef document,
                                       std::uint64_t page_handler);
  void unlisten(ListenerId id);
  // Removes a page listener only from the document that registered it.
  void unlisten_page(ListenerId id, const DocumentRef& document);
  // A webview's new main document: every document it held is gone.
  void forget_webview(std::string_view webview);
  void forget_document(const DocumentRef& document);

  void clear();

  // The native handlers of `name`, one-time ones removed; call them after.
  std::vector<EventHandler> take_native_handlers(std::string_view name);
  // The page listeners of `name`, in the webview `target` only when given.
  std::vector<PageListener> page_listeners(std::string_view name,
                                           std::optional<std::string_view> target) const;

 private:
  struct Native {
    ListenerId id;
    std::string name;
    EventHandler handler;
    bool once;
  };
  struct Page {
    std::string name;
    PageListener listener;
  };

  mutable std::mutex mutex_;
  ListenerId next_id_ = 1;
  std::vector<Native> native_;
  std::vector<Page> pages_;
};

}  // namespace shell
