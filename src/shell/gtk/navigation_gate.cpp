/*
 * Gives every web process of this process the same channel name and secret, and routes each
 * question that arrives to the handler of the webview whose page id it names; a page no view
 * registered is refused.
 */
#include "shell/gtk/navigation_gate.hpp"

#include <unistd.h>

#include "shell/invoke_key.hpp"
#include "shell/process_entry.hpp"

namespace shell::gtk {

namespace {

std::string random_text() {
  auto text = make_invoke_key();
  if (!text) exit_fatal(text.error());
  return *text;
}

}  // namespace

std::shared_ptr<NavigationGate> NavigationGate::shared() {
  // Held weakly: once the last holder lets go, the gate and its listener end, and the next call
  // opens a new channel with a new name and secret.
  static std::weak_ptr<NavigationGate> current;
  if (auto gate = current.lock()) return gate;
  auto gate = std::make_shared<NavigationGate>(
      "shell-navigation-" + std::to_string(::getpid()) + "-" + random_text(), random_text());
  current = gate;
  return gate;
}

NavigationGate::NavigationGate(std::string channel, std::string secret)
    : channel_(std::move(channel)), secret_(std::move(secret)) {
  auto listener = NavigationListener::start(
      channel_, secret_, [this](const NavigationQuery& query) { return answer(query); });
  // Without the channel every request of every page would be refused.
  if (!listener) exit_fatal(listener.error());
  listener_ = std::move(*listener);
}

void NavigationGate::watch(WebKitWebView* view, Handler handler) {
  // A second watch of the same view replaces its handler.
  handlers_.insert_or_assign(view, std::move(handler));
}

void NavigationGate::forget(WebKitWebView* view) { handlers_.erase(view); }

bool NavigationGate::answer(const NavigationQuery& query) {
  for (const auto& [view, handler] : handlers_) {
    if (webkit_web_view_get_page_id(view) == query.page_id) {
      // The handler may end the view and with it this entry.
      const Handler keep = handler;
      return keep(query);
    }
  }
  return false;
}

}  // namespace shell::gtk
