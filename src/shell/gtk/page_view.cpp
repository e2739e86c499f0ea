#include "shell/gtk/page_view.hpp"

#include <algorithm>
#include <utility>

#include "shell/gtk/engine_terms.hpp"
#include "shell/gtk/extension/messages.hpp"
#include "shell/gtk/extension/request_frame.hpp"
#include "shell/gtk/guard.hpp"
#include "shell/gtk/ipc_message.hpp"
#include "shell/gtk/web_context.hpp"
#include "shell/gtk/web_views.hpp"
#include "shell/shell_config.hpp"

namespace shell::gtk {

namespace {

PageView& self_of(gpointer self) { return *static_cast<PageView*>(self); }

}  // namespace

PageView::PageView(Host& host, WebKitWebContext* context, const WebviewWindowSpec& spec,
                   GRef<WebKitWebView> adopted)
    : host_(host),
      label_(spec.config.label),
      gate_(NavigationGate::shared()),
      view_(adopted ? std::move(adopted) : new_view(context, spec)) {
  const bool adopted_view = spec.related_webview.has_value();
  // An adopted view's pages run its opener's scripts (view_related_to): they
  // learn their own window's label from introduce().
  add_page_scripts(webkit_web_view_get_user_content_manager(view_.get()), spec.page_scripts);
  // A page restored from the back-forward cache sends no request: its
  // navigation would pass the hook by.
  webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view_.get()), FALSE);
  gate_->watch(view_.get(),
               [this](const NavigationQuery& query) { return request_may_leave(query); });
  if (!spec.config.drag_drop_enabled) gtk_drag_dest_unset(GTK_WIDGET(view_.get()));
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_.get(), "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_.get(), "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(on_process_terminated), this);
  g_signal_connect(view_.get(), "user-message-received", G_CALLBACK(on_message), this);
  g_signal_connect(view_.get(), "close", G_CALLBACK(on_close), this);
  // A page's new window: its page is in its opener's web process already.
  if (adopted_view) introduce();
}

PageView::~PageView() {
  g_cancellable_cancel(introductions_.get());
  drop_load_due();
  for (const auto& making : windows_in_making_) drop_window_in_making(*making);
  gate_->forget(view_.get());
  g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void PageView::load(const std::string& url) {
  drop_load_due();
  webkit_web_view_load_uri(view_.get(), url.c_str());
}

// Ahead of everything else queued, redraws included: the page's web process
// starts right after the window appeared.
void PageView::load_soon(const std::string& url) {
  drop_load_due();
  load_due_url_ = url;
  load_due_ = g_idle_add_full(G_PRIORITY_HIGH, on_load_due, this, nullptr);
}

void PageView::drop_load_due() {
  if (load_due_ != 0) g_source_remove(std::exchange(load_due_, 0));
}

gboolean PageView::on_load_due(gpointer self) {
  guarded("page load", [&] {
    PageView& page = self_of(self);
    page.load_due_ = 0;
    page.load(page.load_due_url_);
  });
  return G_SOURCE_REMOVE;
}

void PageView::eval(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_.get(), script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void PageView::reload() { webkit_web_view_reload(view_.get()); }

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
  webkit_web_view_send_message_to_page(view_.get(),
                                       webkit_user_message_new(messages::kDeliverEvent, parameters),
                                       nullptr, nullptr, nullptr);
}

// Tells the page's web process the window's label and learns which process it is.
void PageView::introduce() {
  webkit_web_view_send_message_to_page(
      view_.get(),
      webkit_user_message_new(messages::kWindowLabel,
                              g_variant_new(messages::kWindowLabelFormat, label_.c_str())),
      introductions_.get(), on_introduced, this);
}

// Cancelled once this object is gone: `self` is looked at only after a reply.
void PageView::on_introduced(GObject* view, GAsyncResult* result, gpointer self) {
  const auto reply = GRef<WebKitUserMessage>::adopt(
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
  if (!reply) return;
  GVariant* parameters = webkit_user_message_get_parameters(reply.get());
  if (parameters == nullptr ||
      !g_variant_check_format_string(parameters, messages::kProcessTokenFormat, FALSE)) {
    return;
  }
  guint64 token = 0;
  g_variant_get(parameters, messages::kProcessTokenFormat, &token);
  self_of(self).process_ = token;
}

bool PageView::message_received(WebKitUserMessage* message) {
  if (receive_command_message(host_, view_.get(), message)) return true;
  const char* name = webkit_user_message_get_name(message);
  if (g_strcmp0(name, messages::kPageBegan) == 0) {
    introduce();
    return true;
  }
  if (g_strcmp0(name, messages::kDocumentGone) != 0) return false;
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

// --- Navigations and responses ---

NavigationVerdict PageView::navigation_verdict(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(decision);
  auto request = request_of(label_, action);
  if (!request) return NavigationVerdict::Refuse;
  const std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const DecisionPoint point = decision_point(url, uri_of(view_.get()));
  if (point.moment != DecisionMoment::Now) {
    pending_.add(url, {std::move(*request), std::nullopt});
    return NavigationVerdict::Allow;
  }
  request->same_document = point.same_document;
  PlatformDelegate* delegate = host_.delegate();
  const NavigationVerdict verdict =
      delegate != nullptr ? delegate->on_navigation(*request) : NavigationVerdict::Allow;
  // A form sent to the current address with a fragment does send a request.
  if (verdict == NavigationVerdict::Allow && is_network_url(url)) {
    pending_.add(url, {std::move(*request), verdict});
  }
  return verdict;
}

// Asked when the frame is known: the navigation kept for `url` with the frame
// added, or, when none was kept, one made from the address alone.
bool PageView::frame_may_load(const std::string& url, FrameKind frame, bool is_redirect) {
  auto pending = pending_.take(url);
  if (pending && pending->verdict) return *pending->verdict == NavigationVerdict::Allow;
  NavigationRequest request;
  if (pending) {
    request = std::move(pending->request);
  } else {
    auto parsed = util::parse_url(url);
    if (!parsed) return false;
    request.webview = label_;
    request.url = std::move(*parsed);
  }
  request.frame = frame;
  request.is_redirect = request.is_redirect || is_redirect;
  PlatformDelegate* delegate = host_.delegate();
  const bool allowed =
      delegate == nullptr || delegate->on_navigation(request) == NavigationVerdict::Allow;
  if (!allowed && frame == FrameKind::Main) refused_main_url_ = url;
  return allowed;
}

// The web process asks as a request leaves. Asked for a request it cannot
// place in a frame of its own knowledge, the answer depends on whether a
// navigation was let go on for that address: if not, the request is a
// sub-resource and goes.
bool PageView::request_may_leave(const NavigationQuery& query) {
  if (!query.frame_certain && query.frame == RequestFrame::Sub && !pending_.holds(query.url)) {
    return true;
  }
  return frame_may_load(query.url,
                        query.frame == RequestFrame::Main ? FrameKind::Main : FrameKind::Sub,
                        query.is_redirect);
}

// A document the engine makes itself is judged here, where its frame shows,
// before it is shown.
ResponseVerdict PageView::response_verdict(WebKitResponsePolicyDecision* decision) {
  const bool main_frame = webkit_response_policy_decision_is_main_frame_main_resource(decision);
  const char* requested =
      webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  if (requested == nullptr) return ResponseVerdict::Refuse;
  if (decision_point(requested, {}).moment == DecisionMoment::Response &&
      !frame_may_load(requested, main_frame ? FrameKind::Main : FrameKind::Sub, false)) {
    return ResponseVerdict::Refuse;
  }
  // The shell's own pages run with the local origin's powers, so they are
  // shown only as a window's page. The engine keeps no frame rule of a custom
  // scheme's response (neither frame-ancestors nor X-Frame-Options), and no
  // frame's parent is known here, so none may frame them.
  if (!main_frame && has_scheme(requested, kAssetScheme)) return ResponseVerdict::Refuse;
  PlatformDelegate* delegate = host_.delegate();
  if (delegate == nullptr || !main_frame) return ResponseVerdict::Allow;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  auto url = util::parse_url(webkit_uri_response_get_uri(response));
  if (!url) return ResponseVerdict::Refuse;
  const char* mime_type = webkit_uri_response_get_mime_type(response);
  return delegate->on_response(
      {label_, std::move(*url), mime_type != nullptr ? mime_type : "",
       static_cast<int>(webkit_uri_response_get_status_code(response)),
       webkit_response_policy_decision_is_mime_type_supported(decision) == TRUE});
}

// A target=_blank link's decision goes on to `create`, where new windows are decided.
gboolean PageView::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      if (navigation_verdict(WEBKIT_NAVIGATION_POLICY_DECISION(decision)) ==
          NavigationVerdict::Allow) {
        return FALSE;
      }
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      switch (response_verdict(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        case ResponseVerdict::Allow:
          return FALSE;
        case ResponseVerdict::Download:
          webkit_policy_decision_download(decision);
          return TRUE;
        case ResponseVerdict::Refuse:
          webkit_policy_decision_ignore(decision);
          return TRUE;
      }
      return FALSE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      break;
  }
  return FALSE;
}

gboolean PageView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) {
  const auto handled = guarded<std::optional<gboolean>>("policy decision", std::nullopt, [&] {
    return std::optional<gboolean>(self_of(self).decide(decision, type));
  });
  if (handled) return *handled;
  // Nothing goes on that the shell could not judge.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// --- Page loads ---

// Only main-frame loads report load-changed and load-failed.
void PageView::load_changed(WebKitLoadEvent event) {
  if (event == WEBKIT_LOAD_STARTED) load_failed_ = false;
  PlatformDelegate* delegate = host_.delegate();
  if (delegate == nullptr) return;
  const bool finished = event == WEBKIT_LOAD_FINISHED && !load_failed_;
  if (event != WEBKIT_LOAD_COMMITTED && !finished) return;
  auto url = util::parse_url(uri_of(view_.get()));
  if (!url) return;
  delegate->on_page_load(
      {label_, std::move(*url), finished ? PageLoadEvent::Finished : PageLoadEvent::Started, {}});
}

// The engine shows no error page (it would report itself as a load of the
// failing URL), and the FINISHED that follows is not reported. A refused
// request fails under the shell's marker address: its own address is reported.
void PageView::load_failed(const char* uri, const GError* error) {
  load_failed_ = true;
  PlatformDelegate* delegate = host_.delegate();
  if (delegate == nullptr) return;
  auto url = util::parse_url(is_refused_request(uri) ? refused_main_url_
                             : uri != nullptr        ? uri
                                                     : "");
  if (!url) return;
  if (is_load_abandoned(uri, error)) {
    delegate->on_page_load({label_, std::move(*url), PageLoadEvent::Abandoned, {}});
  } else {
    delegate->on_page_load({label_, std::move(*url), PageLoadEvent::Failed, error->message});
  }
}

void PageView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  guarded("page load", [&] { self_of(self).load_changed(event); });
}

gboolean PageView::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                  gpointer self) {
  guarded("failed page load", [&] { self_of(self).load_failed(uri, error); });
  return TRUE;
}

// --- New windows ---

GtkWidget* PageView::create_for(WebKitNavigationAction* action) {
  auto request = request_of(label_, action);
  if (!request || host_.delegate() == nullptr) return nullptr;
  request->frame = FrameKind::Main;  // the new window's own main frame
  auto making = std::make_unique<WindowInMaking>(
      WindowInMaking{this, view_related_to(view_.get()), std::move(*request)});
  g_signal_connect(making->view.get(), "ready-to-show", G_CALLBACK(on_ready_to_show), making.get());
  GtkWidget* widget = GTK_WIDGET(making->view.get());
  windows_in_making_.push_back(std::move(making));
  return widget;
}

void PageView::decide_window(WindowInMaking& making) {
  making.request.new_window = features_of(making.view.get(), making.request.type, view_.get());
  if (PlatformDelegate* delegate = host_.delegate()) {
    deciding_ = making.view.get();
    (void)delegate->on_new_window(making.request);
    deciding_ = nullptr;
  }
  drop_window_in_making(making);
  std::erase_if(windows_in_making_, [&](const auto& held) { return held.get() == &making; });
}

GRef<WebKitWebView> PageView::take_window_in_making() {
  for (const auto& making : windows_in_making_) {
    if (!making->view || making->view.get() != deciding_) continue;
    g_signal_handlers_disconnect_by_data(making->view.get(), making.get());
    return std::exchange(making->view, {});
  }
  return {};
}

// A view nobody took: the page's window object closes.
void PageView::drop_window_in_making(WindowInMaking& making) {
  if (!making.view) return;
  g_signal_handlers_disconnect_by_data(making.view.get(), &making);
  gtk_widget_destroy(GTK_WIDGET(making.view.get()));
  making.view.reset();
}

GtkWidget* PageView::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  return guarded<GtkWidget*>("new-window request", nullptr,
                             [&] { return self_of(self).create_for(action); });
}

gboolean PageView::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  return guarded("message from the web process", false,
                 [&] { return self_of(self).message_received(message); });
}

void PageView::on_ready_to_show(WebKitWebView*, gpointer making) {
  guarded("new-window decision", [&] {
    auto& held = *static_cast<WindowInMaking*>(making);
    held.opener->decide_window(held);
  });
}

// --- The end of the page ---

void PageView::on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                     gpointer self) {
  guarded("web process termination", [&] {
    PageView& page = self_of(self);
    // The next page of this view is in another process.
    const auto process = std::exchange(page.process_, std::nullopt);
    if (PlatformDelegate* delegate = page.host_.delegate()) {
      delegate->on_content_process_terminated({page.label_, reason_of(reason), process});
    }
  });
}

// The page closed its window (window.close() of a window a script opened).
void PageView::on_close(WebKitWebView* view, gpointer) {
  guarded("page close", [&] {
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (gtk_widget_is_toplevel(window)) gtk_widget_destroy(window);
  });
}

}  // namespace shell::gtk
