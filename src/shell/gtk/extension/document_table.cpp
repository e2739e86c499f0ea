/*
 * Keeps one current Document per frame id. A document ends when its frame gets a new one, when its
 * page loads a new main-frame document, or when the engine finalises the frame or the page. begin
 * ends the old documents, stores the new one and has weak references watch its frame and page, and
 * the weak-reference callbacks end documents in turn. Ending a document clears its page values and
 * reports it through report_.
 */
#include "shell/gtk/extension/document_table.hpp"

#include <vector>

namespace shell::gtk {

namespace {

// What an engine object's finalisation needs to find its documents.
struct Watch {
  DocumentTable* table;
  std::uint64_t frame_id;
  WebKitWebPage* page;
};

}  // namespace

std::shared_ptr<Document> DocumentTable::begin(WebKitWebPage* page, WebKitFrame* frame) {
  const std::uint64_t frame_id = webkit_frame_get_id(frame);
  if (webkit_frame_is_main_frame(frame)) {
    std::vector<std::uint64_t> gone;
    // Ids are collected first because end erases from by_frame_; the main frame's own previous
    // document is among them, since its page matches.
    for (const auto& [id, document] : by_frame_) {
      if (document->page == page) gone.push_back(id);
    }
    for (const std::uint64_t id : gone) end(id, true);
  } else {
    end(frame_id, true);
  }
  auto document = std::make_shared<Document>();
  // next_number_ runs across all frames, so a reused frame id still gets a new name. Frame 7 with
  // counter 3 gives "7.3", and the next document in any frame gets number 4.
  document->id = std::to_string(frame_id) + "." + std::to_string(next_number_++);
  document->page = page;
  document->frame = frame;
  by_frame_.insert_or_assign(frame_id, document);
  watch(page, frame);
  return document;
}

void DocumentTable::watch(WebKitWebPage* page, WebKitFrame* frame) {
  const std::uint64_t frame_id = webkit_frame_get_id(frame);
  // Each frame id and each page is weak-referenced once; the heap Watch is freed by its finalise
  // callback.
  if (watched_frames_.insert(frame_id).second) {
    g_object_weak_ref(G_OBJECT(frame), frame_finalized, new Watch{this, frame_id, nullptr});
  }
  if (watched_pages_.insert(page).second) {
    g_object_weak_ref(G_OBJECT(page), page_finalized, new Watch{this, 0, page});
  }
}

std::shared_ptr<Document> DocumentTable::current(std::uint64_t frame_id) const {
  const auto found = by_frame_.find(frame_id);
  return found == by_frame_.end() ? nullptr : found->second;
}

std::shared_ptr<Document> DocumentTable::find(const std::string& id) const {
  const std::size_t dot = id.find('.');
  if (dot == std::string::npos) return nullptr;
  std::uint64_t frame_id = 0;
  try {
    // A prefix that stoull cannot read yields no document.
    frame_id = std::stoull(id.substr(0, dot));
  } catch (const std::exception&) {
    return nullptr;
  }
  auto document = current(frame_id);
  // A stale name such as "7.2", once "7.3" has begun, finds nothing.
  return document != nullptr && document->id == id ? document : nullptr;
}

// The document lets go of the page's values it held, so that nothing of a
// gone document runs again.
void DocumentTable::end(std::uint64_t frame_id, bool report) {
  const auto found = by_frame_.find(frame_id);
  if (found == by_frame_.end()) return;
  // The document is held in a local so it outlives its erase while it is being cleared.
  const std::shared_ptr<Document> document = found->second;
  by_frame_.erase(found);
  document->handlers.clear();
  document->bridge_invoke.reset();
  document->bridge_to_json.reset();
  WebKitWebPage* page = std::exchange(document->page, nullptr);
  document->frame = nullptr;
  if (report) report_(page, document->id);
}

void DocumentTable::frame_finalized(gpointer data, GObject*) {
  const std::unique_ptr<Watch> watch(static_cast<Watch*>(data));
  // The id is dropped before end so that a later frame with this id is watched again.
  watch->table->watched_frames_.erase(watch->frame_id);
  watch->table->end(watch->frame_id, true);
}

void DocumentTable::page_finalized(gpointer data, GObject*) {
  const std::unique_ptr<Watch> watch(static_cast<Watch*>(data));
  DocumentTable& table = *watch->table;
  table.watched_pages_.erase(watch->page);
  std::vector<std::uint64_t> gone;
  for (const auto& [id, document] : table.by_frame_) {
    if (document->page == watch->page) gone.push_back(id);
  }
  for (const std::uint64_t id : gone) table.end(id, false);
}

}  // namespace shell::gtk
