#pragma once
// Where the web processes' questions about requests about to leave are
// answered in the UI process: one navigation channel for every web context
// of the process, and for each webview that registered, the handler that
// puts the request to the shell. A question for a page no webview registered
// is refused. Main thread.

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/gtk/extension/navigation_wire.hpp"
#include "shell/gtk/navigation_listener.hpp"

namespace shell::gtk {

class NavigationGate {
 public:
  // true: the request may leave.
  using Handler = std::function<bool(const NavigationQuery& query)>;

  // The process's gate, listening from its first use for as long as anyone holds it.
  static std::shared_ptr<NavigationGate> shared();

  // What each web process needs to reach the gate.
  const std::string& channel() const { return channel_; }
  const std::string& secret() const { return secret_; }

  void watch(WebKitWebView* view, Handler handler);
  void forget(WebKitWebView* view);

  NavigationGate(std::string channel, std::string secret);

 private:
  bool answer(const NavigationQuery& query);

  std::string channel_;
  std::string secret_;
  std::unique_ptr<NavigationListener> listener_;
  std::map<WebKitWebView*, Handler> handlers_;
};

}  // namespace shell::gtk
