#pragma once
// The documents of this web process, one per frame at a time. A document's
// name is the engine's frame id and a number this table gives each new
// document ("<frame>.<number>"): the bridge puts it on the document's
// requests, and an event comes back to exactly that document, or to none once
// it is gone. What a document holds: its bridge's request function (whose
// world also tells the document's origin) and key, and the page handlers it
// adopted. Main thread of the web process.

#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "shell/gtk/g_ref.hpp"

namespace shell::gtk {

struct Document {
  std::string id;
  // Set while the document is current; the table clears them when it ends.
  WebKitWebPage* page = nullptr;
  WebKitFrame* frame = nullptr;
  // The bridge world's invoke(command, body, document, settle).
  GRef<JSCValue> bridge_invoke;
  // The bridge world's function that writes a page value's JSON text.
  GRef<JSCValue> bridge_to_json;
  // The invoke key the bridge's requests carry.
  std::string invoke_key;
  std::map<std::uint64_t, GRef<JSCValue>> handlers;
  std::uint64_t next_handler = 1;
};

class DocumentTable {
 public:
  // Told of every document that is gone, with the page it was in.
  using GoneReport = std::function<void(WebKitWebPage* page, const std::string& document)>;
  explicit DocumentTable(GoneReport report) : report_(std::move(report)) {}
  DocumentTable(const DocumentTable&) = delete;
  DocumentTable& operator=(const DocumentTable&) = delete;

  // A new document in `frame`: the frame's previous document is gone, and for
  // a main frame every other document of the page.
  std::shared_ptr<Document> begin(WebKitWebPage* page, WebKitFrame* frame);
  // The frame's document, if it has one.
  std::shared_ptr<Document> current(std::uint64_t frame_id) const;
  // The document so named, if it is still current.
  std::shared_ptr<Document> find(const std::string& id) const;

 private:
  static void frame_finalized(gpointer data, GObject* frame);
  static void page_finalized(gpointer data, GObject* page);
  void watch(WebKitWebPage* page, WebKitFrame* frame);
  // Reports the end unless the page itself is going.
  void end(std::uint64_t frame_id, bool report);

  GoneReport report_;
  std::uint64_t next_number_ = 1;
  std::map<std::uint64_t, std::shared_ptr<Document>> by_frame_;
  std::set<std::uint64_t> watched_frames_;
  std::set<WebKitWebPage*> watched_pages_;
};

}  // namespace shell::gtk
