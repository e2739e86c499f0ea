// The shell's web-process extension: the engine loads it into every web
// process and hands it the settings the UI process gave. It keeps the page
// API's bridge in a script world of its own, delivers events to the one
// document they are for, puts each navigation request to the UI process
// before it leaves, and learns each page's window label from the UI process,
// telling it in return which web process holds the page.

#include <webkit2/webkit-web-extension.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "shell/gtk/extension/messages.hpp"
#include "shell/gtk/extension/navigation_asker.hpp"
#include "shell/gtk/extension/page_bridge.hpp"
#include "shell/gtk/extension/request_frame.hpp"
#include "shell/gtk/guard.hpp"

namespace shell::gtk {

namespace {

// Long enough for a busy UI loop, short enough that a page stuck on a lost
// answer comes back.
constexpr std::chrono::seconds kAnswerWait{3};

const char* or_empty(const char* text) { return text != nullptr ? text : ""; }

bool request_allowed(WebKitWebPage* page, WebKitURIRequest* request,
                     WebKitURIResponse* redirected_response, NavigationAsker& asker) {
  const char* url = webkit_uri_request_get_uri(request);
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* destination =
      headers != nullptr ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  const auto frame = frame_of_request(
      or_empty(url), or_empty(destination), or_empty(webkit_web_page_get_uri(page)),
      redirected_response != nullptr ? or_empty(webkit_uri_response_get_uri(redirected_response))
                                     : "");
  if (!frame) return true;
  NavigationQuery query;
  query.page_id = webkit_web_page_get_id(page);
  query.url = url;
  query.frame = frame->frame;
  query.frame_certain = frame->certain;
  query.is_redirect = redirected_response != nullptr;
  return asker.allowed(std::move(query));
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected_response, gpointer asker) {
  const bool allowed = guarded("navigation request", false, [&] {
    return request_allowed(page, request, redirected_response,
                           *static_cast<NavigationAsker*>(asker));
  });
  if (!allowed) webkit_uri_request_set_uri(request, messages::kRefusedRequestUri);
  return FALSE;
}

void on_page_world_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer bridge) {
  guarded("new document", [&] { static_cast<PageBridge*>(bridge)->document_began(page, frame); });
}

void on_bridge_world_cleared(WebKitScriptWorld*, WebKitWebPage*, WebKitFrame* frame,
                             gpointer bridge) {
  guarded("bridge world", [&] { static_cast<PageBridge*>(bridge)->bridge_world_cleared(frame); });
}

// What the pages of this process are served by; lives as long as the process.
struct Services {
  std::optional<PageBridge> bridge;
  NavigationAsker asker;
  // Tells this process from every other web process the UI process has had.
  guint64 process_token = (static_cast<guint64>(g_random_int()) << 32) | g_random_int();
};

void deliver_event(WebKitWebPage* page, GVariant* parameters, PageBridge& bridge) {
  if (parameters == nullptr ||
      !g_variant_check_format_string(parameters, messages::kDeliverEventFormat, FALSE)) {
    return;
  }
  const char* document = nullptr;
  guint64 handler = 0;
  const char* event = nullptr;
  const char* payload = nullptr;
  g_variant_get(parameters, "(&st&s&s)", &document, &handler, &event, &payload);
  guarded("event delivery", [&] { bridge.deliver(page, document, handler, event, payload); });
}

// The page learns its window's label and answers with this process's token.
void take_window_label(WebKitWebPage* page, WebKitUserMessage* message, const Services& served) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters != nullptr &&
      g_variant_check_format_string(parameters, messages::kWindowLabelFormat, FALSE) &&
      served.bridge) {
    const char* label = nullptr;
    g_variant_get(parameters, "(&s)", &label);
    PageBridge::set_window_label(page, label);
  }
  webkit_user_message_send_reply(
      message,
      webkit_user_message_new(messages::kWindowLabel,
                              g_variant_new(messages::kProcessTokenFormat, served.process_token)));
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer services) {
  auto& served = *static_cast<Services*>(services);
  const char* name = webkit_user_message_get_name(message);
  if (g_strcmp0(name, messages::kWindowLabel) == 0) {
    take_window_label(page, message, served);
    return TRUE;
  }
  if (g_strcmp0(name, messages::kDeliverEvent) != 0 || !served.bridge) return FALSE;
  deliver_event(page, webkit_user_message_get_parameters(message), *served.bridge);
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer services) {
  auto& served = *static_cast<Services*>(services);
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), &served);
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), &served.asker);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(messages::kPageBegan, nullptr),
                                       nullptr, nullptr, nullptr);
}

}  // namespace

}  // namespace shell::gtk

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* settings) {
  using namespace shell::gtk;
  GVariant* values = const_cast<GVariant*>(settings);
  if (values == nullptr ||
      !g_variant_check_format_string(values, messages::kSettingsFormat, FALSE)) {
    // With no one to ask, no navigation request of this process may leave.
    std::fprintf(stderr,
                 "the shell's web-process extension got no settings: the page API is off "
                 "and no page loads over the network\n");
    auto* unserved = new Services{std::nullopt, NavigationAsker("", "", 0, kAnswerWait)};
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), unserved);
    return;
  }
  const char* world = nullptr;
  const char* channel = nullptr;
  const char* secret = nullptr;
  gint32 ui_pid = 0;
  g_variant_get(values, "(&s&s&si)", &world, &channel, &secret, &ui_pid);
  auto* services =
      new Services{std::nullopt, NavigationAsker(channel, secret, ui_pid, kAnswerWait)};
  PageBridge* bridge = &services->bridge.emplace(world);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_page_world_cleared), bridge);
  g_signal_connect(bridge->world(), "window-object-cleared", G_CALLBACK(on_bridge_world_cleared),
                   bridge);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), services);
}
