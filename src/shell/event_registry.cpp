/*
 * Keeps native and page listeners in two vectors under one mutex. Ids come from a single counter,
 * so no id names both kinds. Removal by id, document or webview uses erase_if. The delivery
 * readers copy matches out under the lock, so callers run them after it is released.
 */
#include "shell/event_registry.hpp"

#include <algorithm>

namespace shell {

// A name past the bound is not repeated in its error.
util::Status check_event_name(std::string_view name) {
  // Length comes first so that an oversized name is not copied into the message.
  if (name.size() > kMaxEventNameLength) {
    return util::Error{"an event name is at most " + std::to_string(kMaxEventNameLength) +
                       " characters long; this one has " + std::to_string(name.size())};
  }
  // all_of is true on an empty range, so the explicit empty check is what rejects "".
  const bool valid = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
  if (!valid) return util::Error{"invalid event name \"" + std::string(name) + "\""};
  return util::ok_status();
}

ListenerId EventRegistry::listen(std::string name, EventHandler handler) {
  std::lock_guard lock(mutex_);
  native_.push_back({next_id_, std::move(name), std::move(handler), false});
  return next_id_++;
}

ListenerId EventRegistry::once(std::string name, EventHandler handler) {
  std::lock_guard lock(mutex_);
  native_.push_back({next_id_, std::move(name), std::move(handler), true});
  return next_id_++;
}

util::Result<ListenerId> EventRegistry::listen_page(std::string name, DocumentRef document,
                                                    std::uint64_t page_handler) {
  std::lock_guard lock(mutex_);
  // Counts by scanning every page listener of every document.
  const auto held = std::count_if(pages_.begin(), pages_.end(),
                                  [&](const Page& p) { return p.listener.document == document; });
  // With 512 already held, the 513th is refused. The check comes before push_back, so the bound is
  // never passed.
  if (static_cast<std::size_t>(held) >= kMaxListenersPerDocument) {
    return util::Error{"this page listens to events " + std::to_string(kMaxListenersPerDocument) +
                       " times already, the most a page may"};
  }
  pages_.push_back({std::move(name), {next_id_, std::move(document), page_handler}});
  return next_id_++;
}

void EventRegistry::unlisten(ListenerId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(native_, [&](const Native& n) { return n.id == id; });
  // Ids are shared across both lists, so at most one entry in either matches.
  std::erase_if(pages_, [&](const Page& p) { return p.listener.id == id; });
}

void EventRegistry::unlisten_page(ListenerId id, const DocumentRef& document) {
  std::lock_guard lock(mutex_);
  // Id and document must both match, so one document cannot remove another's listener by its id.
  std::erase_if(pages_, [&](const Page& p) {
    return p.listener.id == id && p.listener.document == document;
  });
}

void EventRegistry::forget_webview(std::string_view webview) {
  std::lock_guard lock(mutex_);
  // Matches on the webview alone, dropping every document's listeners in it.
  std::erase_if(pages_, [&](const Page& p) { return p.listener.document.webview == webview; });
}

void EventRegistry::forget_document(const DocumentRef& document) {
  std::lock_guard lock(mutex_);
  std::erase_if(pages_, [&](const Page& p) { return p.listener.document == document; });
}

void EventRegistry::clear() {
  std::lock_guard lock(mutex_);
  native_.clear();
  pages_.clear();
}

std::vector<EventHandler> EventRegistry::take_native_handlers(std::string_view name) {
  std::lock_guard lock(mutex_);
  std::vector<EventHandler> handlers;
  for (const Native& native : native_) {
    // Copied out so the caller can run them without the mutex, letting a handler call back into
    // the registry.
    if (native.name == name) handlers.push_back(native.handler);
  }
  // One-time listeners are erased in the same locked step that copied them, so a concurrent take
  // cannot collect them again.
  std::erase_if(native_, [&](const Native& n) { return n.once && n.name == name; });
  return handlers;
}

std::vector<PageListener> EventRegistry::page_listeners(
    std::string_view name, std::optional<std::string_view> target) const {
  std::lock_guard lock(mutex_);
  std::vector<PageListener> listeners;
  for (const Page& page : pages_) {
    // With no target, every listener of the name matches.
    if (page.name == name && (!target || page.listener.document.webview == *target)) {
      listeners.push_back(page.listener);
    }
  }
  return listeners;
}

}  // namespace shell
