#pragma once
// The hook sets that hear of one webview or window, in calling order (the
// application's, the plugins', the window's own), and how their answers
// combine: the first verdict other than Allow wins. Main thread.

#include <memory>
#include <utility>
#include <vector>

#include "shell/plugin.hpp"
#include "shell/webview_hooks.hpp"

namespace shell {

inline bool allows(NavigationVerdict verdict) { return verdict == NavigationVerdict::Allow; }
inline bool allows(ResponseVerdict verdict) { return verdict == ResponseVerdict::Allow; }
inline bool allows(const NewWindowVerdict& verdict) {
  return verdict.kind == NewWindowVerdict::Kind::Allow;
}
inline bool allows(const DownloadVerdict& verdict) {
  return verdict.kind == DownloadVerdict::Kind::Allow;
}

class HookChain {
 public:
  // `window_set` may be null (a window without hooks of its own, or none).
  HookChain(const std::vector<WebviewHooks>& app_sets, const std::vector<Plugin>& plugins,
            std::shared_ptr<const WebviewHooks> window_set)
      : window_set_(std::move(window_set)) {
    for (const WebviewHooks& set : app_sets) sets_.push_back(&set);
    for (const Plugin& plugin : plugins) sets_.push_back(&plugin.hooks);
    if (window_set_) sets_.push_back(window_set_.get());
  }

  // Asks each hook in turn until one answers other than Allow.
  template <class Hook, class Request>
  auto decide(Hook WebviewHooks::*member, AppHandle& app, const Request& request) const {
    using Verdict = decltype((std::declval<const Hook&>())(app, request));
    for (const WebviewHooks* set : sets_) {
      const Hook& hook = set->*member;
      if (!hook) continue;
      Verdict verdict = hook(app, request);
      if (!allows(verdict)) return verdict;
    }
    return Verdict{};
  }

  template <class Hook, class... Args>
  void notify(Hook WebviewHooks::*member, AppHandle& app, const Args&... args) const {
    for (const WebviewHooks* set : sets_) {
      if (const Hook& hook = set->*member) hook(app, args...);
    }
  }

  template <class Hook>
  bool has(Hook WebviewHooks::*member) const {
    for (const WebviewHooks* set : sets_) {
      if (set->*member) return true;
    }
    return false;
  }

 private:
  std::vector<const WebviewHooks*> sets_;
  std::shared_ptr<const WebviewHooks> window_set_;  // kept alive while the chain runs
};

}  // namespace shell
