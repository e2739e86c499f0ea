#include "shell/gtk/page_view.hpp"

#include "shell/gtk/extension/messages.hpp"
#include "shell/gtk/guard.hpp"
#include "shell/gtk/web_context.hpp"

namespace shell::gtk {

namespace {

PageView& self_of(gpointer self) { return *static_cast<PageView*>(self); }

// Holds a flag up for as long as it lives.
class RaisedFlag {
 public:
  explicit RaisedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~RaisedFlag() { flag_ = false; }
  RaisedFlag(const RaisedFlag&) = delete;
  RaisedFlag& operator=(const RaisedFlag&) = delete;

 private:
  bool& flag_;
};

WebKitUserContentManager* page_scripts_of(const WebviewWindowSpec& spec) {
  WebKitUserContentManager* scripts = webkit_user_content_manager_new();
  for (const PageScript& page_script : spec.page_scripts) {
    const auto frames = page_script.main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                    : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
    WebKitUserScript* script =
        page_script.world == ScriptWorld::Bridge
            ? webkit_user_script_new_for_world(page_script.source.c_str(), frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                               kBridgeWorldName, nullptr, nullptr)
            : webkit_user_script_new(page_script.source.c_str(), frames,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, script);
    webkit_user_script_unref(script);
  }
  return scripts;
}

WebKitWebView* new_view(WebKitWebContext* context, const WebviewWindowSpec& spec,
                        WebKitWebView* opener) {
  WebKitUserContentManager* scripts = page_scripts_of(spec);
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies(
      "autoplay", spec.autoplay ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND,
      nullptr);
  // A related view takes its opener's context; its scripts stay its own.
  GObject* view =
      opener != nullptr
          ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener,
                                  "user-content-manager", scripts, "website-policies", policies,
                                  nullptr))
          : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                  "user-content-manager", scripts, "website-policies", policies,
                                  nullptr));
  g_object_unref(scripts);
  g_object_unref(policies);
  return WEBKIT_WEB_VIEW(g_object_ref_sink(view));
}

std::string uri_of(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

}  // namespace

PageView::PageView(Host& host, WebKitWebContext* context, const WebviewWindowSpec& spec,
                   WebKitWebView* opener)
    : host_(host),
      label_(spec.config.label),
      opener_label_(opener != nullptr ? spec.related_webview : std::nullopt),
      view_(new_view(context, spec, opener)) {
  if (!spec.config.drag_drop_enabled) gtk_drag_dest_unset(GTK_WIDGET(view_));
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_process_terminated), this);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_message), this);
}

PageView::~PageView() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
}

void PageView::load(const std::string& url) { webkit_web_view_load_uri(view_, url.c_str()); }

void PageView::eval(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void PageView::reload() { webkit_web_view_reload(view_); }

// The extension finds the document and its handler; no script of any page is
// on the way.
void PageView::deliver(const std::string& document, std::uint64_t handler, const Event& event) {
  // Message texts must be UTF-8; the shell's JSON and names are, a document name should be.
  for (const std::string* text : {&document, &event.name, &event.payload}) {
    if (!g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) return;
  }
  GVariant* parameters =
      g_variant_new(messages::kDeliverEventFormat, document.c_str(), static_cast<guint64>(handler),
                    event.name.c_str(), event.payload.c_str());
  webkit_web_view_send_message_to_page(
      view_, webkit_user_message_new(messages::kDeliverEvent, parameters), nullptr, nullptr,
      nullptr);
}

bool PageView::message_received(WebKitUserMessage* message) {
  if (g_strcmp0(webkit_user_message_get_name(message), messages::kDocumentGone) != 0) return false;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  PlatformDelegate* delegate = host_.delegate();
  if (parameters == nullptr || delegate == nullptr ||
      !g_variant_check_format_string(parameters, messages::kDocumentGoneFormat, FALSE)) {
    return true;
  }
  const char* document = nullptr;
  g_variant_get(parameters, "(&s)", &document);
  delegate->on_document_gone({label_, document});
  return true;
}

bool PageView::navigation_allowed(WebKitPolicyDecision* decision) const {
  PlatformDelegate* delegate = host_.delegate();
  if (delegate == nullptr) return true;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  return delegate->on_navigation(
      label_, webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
}

// Only main-frame loads report load-changed.
void PageView::load_changed(WebKitLoadEvent event) {
  if (event == WEBKIT_LOAD_STARTED) load_failed_ = false;
  PlatformDelegate* delegate = host_.delegate();
  if (delegate == nullptr) return;
  switch (event) {
    case WEBKIT_LOAD_COMMITTED:
      delegate->on_page_load(label_, uri_of(view_), PageLoadEvent::Started);
      break;
    case WEBKIT_LOAD_FINISHED:
      if (!load_failed_) delegate->on_page_load(label_, uri_of(view_), PageLoadEvent::Finished);
      break;
    case WEBKIT_LOAD_STARTED:
    case WEBKIT_LOAD_REDIRECTED:
      break;
  }
}

GtkWidget* PageView::create_for(WebKitNavigationAction* action) {
  PlatformDelegate* delegate = host_.delegate();
  if (delegate == nullptr) return nullptr;
  NewWindowRequest request;
  request.url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The requested size and position are not known yet at this point.
  const NewWindowAnswer answer = [&] {
    const RaisedFlag opening(opening_window_);
    return delegate->on_new_window(label_, request);
  }();
  if (answer.kind != NewWindowAnswer::Kind::Create) return nullptr;
  PageView* page = host_.page(answer.window_label);
  // The engine takes only a view that shares this one's web process.
  if (page == nullptr || page->opener_label_ != label_) return nullptr;
  return page->widget();
}

// Other decisions (new windows, responses) keep the engine's own handling.
gboolean PageView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  const bool allowed =
      guarded("navigation decision", false, [&] { return self_of(self).navigation_allowed(decision); });
  if (allowed) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void PageView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  guarded("page load", [&] { self_of(self).load_changed(event); });
}

// Failed loads show no engine error page and never count as finished.
gboolean PageView::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*,
                                  gpointer self) {
  self_of(self).load_failed_ = true;
  return TRUE;
}

GtkWidget* PageView::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  return guarded<GtkWidget*>("new-window request", nullptr,
                             [&] { return self_of(self).create_for(action); });
}

gboolean PageView::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  return guarded("message from the web process", false,
                 [&] { return self_of(self).message_received(message); });
}

void PageView::on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                     gpointer self) {
  guarded("web process termination", [&] {
    PageView& page = self_of(self);
    if (PlatformDelegate* delegate = page.host_.delegate()) {
      delegate->on_content_process_terminated(page.label_);
    }
  });
}

}  // namespace shell::gtk
