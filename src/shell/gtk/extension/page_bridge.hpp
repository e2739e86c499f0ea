#pragma once
// The engine side of the page API in one web process: it gives each document
// the native functions its page surface stands on, carries the document's
// requests to the UI process (as messages, or the largest through the
// document's own bridge in the bridge's script world), and calls the
// document's handlers with events. Page code only ever sees values
// of its own world; the bridge world's values never cross into it. Main
// thread of the web process.

#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <string>

#include "shell/gtk/extension/document_table.hpp"
#include "shell/gtk/g_ref.hpp"

namespace shell::gtk {

class PageBridge {
 public:
  explicit PageBridge(const std::string& world_name);
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  WebKitScriptWorld* world() const { return world_.get(); }
  // The label of the window that shows `page`, which its documents' page API
  // gives from then on.
  static void set_window_label(WebKitWebPage* page, const char* label);
  // The page world of `frame` holds a new document.
  void document_began(WebKitWebPage* page, WebKitFrame* frame);
  // The bridge world of `frame` has a fresh global: it gets attach().
  void bridge_world_cleared(WebKitFrame* frame);
  // Calls the handler of a current document of `page`; anything else is dropped.
  void deliver(WebKitWebPage* page, const std::string& document, std::uint64_t handler,
               const char* event, const char* payload_json) const;

 private:
  static void attach(const char* surface, JSCValue* invoke, const char* key, gpointer self);
  void attach_surface(std::uint64_t frame_id, const char* surface, JSCValue* invoke,
                      const char* key);

  GRef<WebKitScriptWorld> world_;
  DocumentTable documents_;
};

}  // namespace shell::gtk
