#pragma once
// One WebKitGTK webview: its page scripts, its media policy and the engine's
// reports about it (navigations, responses, page loads, new-window requests,
// downloads' views, the end of its web process, a page closing its window)
// passed to the shell under its label. Main thread only.
//
// The engine's navigation decisions do not say which frame navigates. The
// web-process extension does, as the navigation's request is about to leave,
// and so does the response decision of a document the engine makes itself
// (data:, blob:, the shell's asset scheme). So such a navigation reaches the
// shell once, then, with its frame and what the decision knew
// (pending_navigations.hpp); a refused one never leaves, or is never shown. A
// navigation with neither moment (a fragment of the current address, about:,
// schemes the engine cannot load) reaches it at the decision with
// FrameKind::Unknown. Of the responses, only the main frame's main resource is
// put to the shell's response hooks.
//
// A page's new-window request reaches the engine's `create`, which must
// answer with a view at once; the requested size and position are known only
// when that view is ready to show. So the view is made at `create`, the
// shell decides at ready-to-show, and a window built for the request then
// takes the view (`take_window_in_making`); a view nobody took is dropped.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/backend/platform.hpp"
#include "shell/gtk/extension/navigation_wire.hpp"
#include "shell/gtk/g_ref.hpp"
#include "shell/gtk/host.hpp"
#include "shell/gtk/navigation_gate.hpp"
#include "shell/gtk/pending_navigations.hpp"

namespace shell::gtk {

class PageView {
 public:
  // With `adopted`, the view made for a page's request (its reference passes
  // to this object); otherwise a new view in `context`.
  PageView(Host& host, WebKitWebContext* context, const WebviewWindowSpec& spec,
           GRef<WebKitWebView> adopted);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  WebKitWebView* view() const { return view_.get(); }
  GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
  // While the shell decides on a new-window request of this page: the view
  // made for it; none otherwise.
  GRef<WebKitWebView> take_window_in_making();

  void load(const std::string& url);
  // Loads `url` first thing on the main loop's next turn: a window its maker
  // shows in the same turn appears before the engine starts the page's web
  // process, which would compete with it for the processor. A load asked for
  // meanwhile replaces this one.
  void load_soon(const std::string& url);
  void eval(const std::string& script);
  void reload();
  // Hands the event to one document's handler, through the web process's extension.
  void deliver(const std::string& document, std::uint64_t handler, const Event& event);

 private:
  struct WindowInMaking {
    PageView* opener;
    GRef<WebKitWebView> view;  // none once taken
    NavigationRequest request;
  };

  static gboolean on_load_due(gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean on_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static void on_ready_to_show(WebKitWebView* view, gpointer making);
  static void on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                    gpointer self);
  static void on_close(WebKitWebView* view, gpointer self);
  static void on_introduced(GObject* view, GAsyncResult* result, gpointer self);
  void introduce();
  gboolean decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  NavigationVerdict navigation_verdict(WebKitNavigationPolicyDecision* decision);
  bool request_may_leave(const NavigationQuery& query);
  ResponseVerdict response_verdict(WebKitResponsePolicyDecision* decision);
  bool frame_may_load(const std::string& url, FrameKind frame, bool is_redirect);
  void load_changed(WebKitLoadEvent event);
  void load_failed(const char* uri, const GError* error);
  GtkWidget* create_for(WebKitNavigationAction* action);
  bool message_received(WebKitUserMessage* message);
  void decide_window(WindowInMaking& making);
  void drop_window_in_making(WindowInMaking& making);
  void drop_load_due();

  Host& host_;
  std::string label_;
  bool load_failed_ = false;
  std::string refused_main_url_;  // the last main-frame request the shell refused
  guint load_due_ = 0;            // the source of a load_soon still to come
  std::string load_due_url_;
  std::vector<std::unique_ptr<WindowInMaking>> windows_in_making_;
  WebKitWebView* deciding_ = nullptr;  // the window in making the shell decides on now
  std::shared_ptr<NavigationGate> gate_;
  PendingNavigations pending_;
  // The web process that holds the page, as its extension names it; unknown
  // until it has answered, and again once it has ended.
  std::optional<std::uint64_t> process_;
  GRef<GCancellable> introductions_ = GRef<GCancellable>::adopt(g_cancellable_new());
  // Declared last, so the view is let go before the page's other state.
  GRef<WebKitWebView> view_;
};

}  // namespace shell::gtk
