#pragma once
// Assembles an application: plugins in order, managed state, the hooks the
// application supplies, and the setup hook; then builds it on a backend.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/invoke.hpp"
#include "shell/plugin.hpp"
#include "shell/shell_config.hpp"

namespace shell {

using TerminationHook = std::function<void(AppHandle& app, const std::string& webview)>;
// Takes the request (moving it out) and returns true, or leaves it and returns
// false, upon which the page is told the command is not found.
using CommandHandler = std::function<bool(AppHandle& app, InvokeRequest& request)>;
using WindowEventListener =
    std::function<void(AppHandle& app, const std::string& window, const WindowEvent& event)>;
using SetupHook = std::function<util::Status(AppHandle& app)>;

// Everything the builder gathered, in the order it was given.
struct AppParts {
  std::vector<Plugin> plugins;
  ManagedState state;
  PageLoadHook on_page_load;  // called before the plugins' page-load hooks
  TerminationHook on_content_process_terminated;
  CommandHandler command_handler;
  std::vector<WindowEventListener> window_event_listeners;
  SetupHook setup;
};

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
  AppBuilder& plugin(Plugin plugin);
  // false when a value of that type is already managed.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    return parts_.state.insert(std::move(value));
  }
  template <class T>
  bool manages() const {
    return parts_.state.contains<T>();
  }
  AppBuilder& on_page_load(PageLoadHook hook);
  AppBuilder& on_content_process_terminated(TerminationHook hook);
  AppBuilder& command_handler(CommandHandler handler);
  AppBuilder& on_window_event(WindowEventListener listener);
  AppBuilder& setup(SetupHook hook);
  const AppParts& parts() const { return parts_; }

  // Fails when two plugins share a name or a plugin's setup fails.
  util::Result<App> build(ShellConfig config, std::unique_ptr<Platform> platform,
                          std::unique_ptr<TaskPool> tasks) &&;

 private:
  AppParts parts_;
};

}  // namespace shell
