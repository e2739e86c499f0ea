#pragma once
// Who listens to which event: native listeners (called where the event is
// emitted) and pages (whose listeners run in the page, reached by script).
// Safe from any thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct Event {
  std::string name;
  std::string payload;  // JSON text
};

using EventHandler = std::function<void(const Event&)>;
using ListenerId = std::uint64_t;

struct PageListener {
  ListenerId id;
  std::string webview;
  std::uint64_t page_handler;  // the page's callback number
};

// Event names: letters, digits, '-', '/', ':' and '_', at least one.
bool is_valid_event_name(std::string_view name);

class EventRegistry {
 public:
  ListenerId listen(std::string name, EventHandler handler);
  // Removed before its handler runs, so the handler runs at most once.
  ListenerId once(std::string name, EventHandler handler);
  ListenerId listen_page(std::string name, std::string webview, std::uint64_t page_handler);
  void unlisten(ListenerId id);
  // Removes a page listener only where the page itself registered it.
  void unlisten_page(ListenerId id, std::string_view webview);
  // A page's listeners belong to its document: a new document starts with none.
  void forget_page(std::string_view webview);

  void clear();

  // The native handlers of `name`, one-time ones removed; call them after.
  std::vector<EventHandler> take_native_handlers(std::string_view name);
  // The page listeners of `name`, in `target` only when given.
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
