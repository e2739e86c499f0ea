#pragma once
// Assembles an application: plugins in order, managed state, the hooks the
// application supplies, and the setup hook; then builds it on a backend.

#include <functional>
#include <memory>
#include <string>

#include "shell/app.hpp"
#include "shell/invoke.hpp"
#include "shell/managed_state.hpp"
#include "shell/plugin.hpp"
#include "shell/shell_config.hpp"
#include "shell/webview_hooks.hpp"

namespace shell {

// Takes the request (moving it out) and returns true, or leaves it and returns
// false, upon which the page is told the command is not found.
using CommandHandler = std::function<bool(AppHandle& app, InvokeRequest& request)>;
using SetupHook = std::function<util::Status(AppHandle& app)>;
// A later launch of the application handed over to the running one, with or
// without URLs (which reach the plugins' open-URLs hooks first). Main thread.
using ReopenHook = std::function<void(AppHandle& app)>;

// A backend (shell/backend/platform.hpp) and what the builder gathered
// (shell/app_parts.hpp): the application names neither beyond passing them on.
class Platform;
struct AppParts;

class App {
 public:
  explicit App(std::shared_ptr<AppCore> core);
  App(App&&) noexcept = default;
  App& operator=(App&&) noexcept = default;
  // Main thread. Drops the hooks and listeners, which hold handles of their
  // own, and the platform with its windows: handles still held elsewhere
  // find the event loop gone from then on.
  ~App();
  AppHandle handle() const;
  // Runs the event loop on this (the main) thread until it ends; calls the
  // setup hook once the loop is ready. Returns the exit status: 101 when the
  // setup hook failed ("Failed to setup app: " and its error on stderr).
  int run();

 private:
  std::shared_ptr<AppCore> core_;
};

class AppBuilder {
 public:
  AppBuilder();
  AppBuilder(AppBuilder&&) noexcept;
  AppBuilder& operator=(AppBuilder&&) noexcept;
  ~AppBuilder();

  AppBuilder& plugin(Plugin plugin);
  // false when a value of that type is already managed.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    return state().insert(std::move(value));
  }
  template <class T>
  bool manages() const {
    return state().contains<T>();
  }
  // A hook set for every webview; sets are called in the order given.
  AppBuilder& hooks(WebviewHooks hooks);
  AppBuilder& command_handler(CommandHandler handler);
  AppBuilder& setup(SetupHook hook);
  AppBuilder& on_reopen(ReopenHook hook);
  const AppParts& parts() const { return *parts_; }

  // Fails when two plugins share a name or a plugin's setup fails.
  util::Result<App> build(ShellConfig config, std::unique_ptr<Platform> platform,
                          std::unique_ptr<TaskPool> tasks) &&;

 private:
  ManagedState& state();
  const ManagedState& state() const;

  std::unique_ptr<AppParts> parts_;
};

}  // namespace shell
