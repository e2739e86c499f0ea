// The shell's web-process extension: the engine loads it into every web
// process and hands it the settings the UI process gave. It keeps the page
// API's bridge in a script world of its own and delivers events to the one
// document they are for.

#include <webkit2/webkit-web-extension.h>

#include <cstdio>
#include <string>

#include "shell/gtk/extension/messages.hpp"
#include "shell/gtk/extension/page_bridge.hpp"
#include "shell/gtk/guard.hpp"

namespace shell::gtk {

namespace {

void on_page_world_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer bridge) {
  guarded("new document", [&] { static_cast<PageBridge*>(bridge)->document_began(page, frame); });
}

void on_bridge_world_cleared(WebKitScriptWorld*, WebKitWebPage*, WebKitFrame* frame,
                             gpointer bridge) {
  guarded("bridge world", [&] { static_cast<PageBridge*>(bridge)->bridge_world_cleared(frame); });
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer bridge) {
  if (g_strcmp0(webkit_user_message_get_name(message), messages::kDeliverEvent) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_check_format_string(
                                   parameters, messages::kDeliverEventFormat, FALSE)) {
    return TRUE;
  }
  const char* document = nullptr;
  guint64 handler = 0;
  const char* event = nullptr;
  const char* payload = nullptr;
  g_variant_get(parameters, "(&st&s&s)", &document, &handler, &event, &payload);
  guarded("event delivery",
          [&] { static_cast<PageBridge*>(bridge)->deliver(page, document, handler, event, payload); });
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer bridge) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), bridge);
}

}  // namespace

}  // namespace shell::gtk

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* settings) {
  using namespace shell::gtk;
  GVariant* values = const_cast<GVariant*>(settings);
  if (values == nullptr || !g_variant_check_format_string(values, messages::kSettingsFormat, FALSE)) {
    std::fprintf(stderr, "the shell's web-process extension got no settings: the page API is off\n");
    return;
  }
  const char* world = nullptr;
  g_variant_get(values, "(&s)", &world);
  // Lives as long as the web process.
  auto* bridge = new PageBridge(world);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_page_world_cleared), bridge);
  g_signal_connect(bridge->world(), "window-object-cleared", G_CALLBACK(on_bridge_world_cleared),
                   bridge);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), bridge);
}
