#pragma once
// One WebKitGTK webview: its page scripts, its media policy and the engine's
// reports about it (navigations, page loads, new-window requests, the end of
// its web process) passed to the shell under its label. Main thread only.
//
// The engine's navigation decisions do not say which frame navigates, so for
// now every navigation of the view, sub-frames included, is put to the
// shell's navigation hook.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>

#include "shell/gtk/host.hpp"
#include "shell/platform.hpp"

namespace shell::gtk {

class PageView {
 public:
  // With `opener`, the view shares the opener's web process, as a page's
  // new-window request needs.
  PageView(Host& host, WebKitWebContext* context, const WebviewWindowSpec& spec,
           WebKitWebView* opener);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  WebKitWebView* view() const { return view_; }
  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  // True while the shell decides on a new-window request of this view: a
  // window made for it then has its page loaded by the engine.
  bool is_opening_window() const { return opening_window_; }

  void load(const std::string& url);
  void eval(const std::string& script);
  void reload();
  // Hands the event to one document's handler, through the web process's extension.
  void deliver(const std::string& document, std::uint64_t handler, const Event& event);

 private:
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean on_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static void on_process_terminated(WebKitWebView* view,
                                    WebKitWebProcessTerminationReason reason, gpointer self);
  bool navigation_allowed(WebKitPolicyDecision* decision) const;
  void load_changed(WebKitLoadEvent event);
  GtkWidget* create_for(WebKitNavigationAction* action);
  bool message_received(WebKitUserMessage* message);

  Host& host_;
  std::string label_;
  std::optional<std::string> opener_label_;
  WebKitWebView* view_;
  bool load_failed_ = false;
  bool opening_window_ = false;
};

}  // namespace shell::gtk
