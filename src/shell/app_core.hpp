#pragma once
// The shell's inside: the registry of windows and webviews, the hooks, the
// event registry and the answers to what the backend reports. Only the shell's
// own files include this header.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/app_parts.hpp"
#include "shell/backend/platform.hpp"
#include "shell/clock.hpp"
#include "shell/event_registry.hpp"
#include "shell/hook_chain.hpp"
#include "shell/ipc_router.hpp"
#include "shell/shell_config.hpp"
#include "shell/task_pool.hpp"
#include "shell/timer.hpp"

namespace shell {

class AppCore final : public PlatformDelegate,
                      public IpcHost,
                      public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(ShellConfig config, AppParts parts, std::unique_ptr<Platform> platform,
          std::unique_ptr<TaskPool> tasks, std::string invoke_key);

  AppHandle handle() { return AppHandle(shared_from_this()); }
  int run();
  // Main thread, from the App: lets go of everything that holds a handle, so
  // the core can be freed, and of the platform. Handles may outlive the App
  // on other threads; the platform's windows must not die with the last of
  // them there.
  void shut_down();

  const ShellConfig& config() const { return config_; }
  const AppParts& parts() const { return parts_; }
  ManagedState& state() { return parts_.state; }
  EventRegistry& events() { return events_; }
  TaskPool& tasks() { return *tasks_; }
  // Main thread, while the App lives.
  Platform& platform() { return *platform_; }
  const std::string& invoke_key() const override { return invoke_key_; }

  // --- Any thread; once the App has let go of the platform, no thread is
  // the main one and nothing reaches it. ---
  bool is_main_thread() const;
  // Runs `task` on the main thread: at once when called there. false, with
  // the task dropped, once the event loop has ended.
  bool run_on_main(std::function<void()> task);
  util::Result<Timer> run_on_main_after(Clock::Duration delay, std::function<void()> task);
  util::Status open_with_system(const std::string& url);
  Clock& clock() { return *clock_; }

  // Runs `operation` on the main thread with the platform and waits for it.
  util::Status on_main(std::function<util::Status(Platform&)> operation);

  // The registry; safe from any thread.
  struct WindowRecord {
    std::vector<std::string> webviews;
    std::shared_ptr<const WebviewHooks> hooks;  // the window's own
    bool isolated = false;                      // WindowConfig::isolated
  };
  bool has_window(std::string_view label) const;
  std::vector<std::string> window_labels() const;
  std::optional<std::string> window_of_webview(std::string_view webview) const override;
  std::vector<std::string> webviews_of_window(std::string_view window) const;
  bool is_isolated_window(std::string_view window) const override;
  util::Status create_window(const WindowConfig& config, WebviewHooks hooks,
                             std::optional<std::string> related_webview);

  // Any thread: an image file's picture, or the default icon, on every window.
  util::Status set_app_icon(std::optional<std::string> image_file);

  // Emits to native listeners (on this thread) and to listening pages.
  util::Status emit(const std::string& name, const std::string& payload_json,
                    std::optional<std::string_view> target);

  // PlatformDelegate: called by the backend on the main thread.
  NavigationVerdict on_navigation(const NavigationRequest& request) override;
  ResponseVerdict on_response(const ResponseRequest& response) override;
  void on_page_load(const PageLoad& load) override;
  NewWindowVerdict on_new_window(const NavigationRequest& request) override;
  DownloadVerdict on_download(const DownloadRequest& download) override;
  void on_content_process_terminated(const Termination& termination) override;
  void on_window_event(const std::string& window, const WindowEvent& event) override;
  std::unique_ptr<IpcBodySink> on_ipc_request(IpcRequestHead head, IpcRespond respond) override;
  // IpcHost: the permission check of the configuration, and a request to the
  // shell's own commands, a plugin's or the application's handler.
  util::Status check_permission(const CallerInfo& caller) const override;
  void dispatch(InvokeRequest request) override;
  void on_open_urls(const std::vector<std::string>& urls) override;
  void on_reopen() override;
  void on_document_gone(const DocumentRef& document) override;
  std::optional<Asset> on_asset_request(const std::string& path) override;

 private:
  // The platform for a call off the main thread; null once it is gone.
  class PlatformLease;

  // The hooks that hear of a webview, or of a window, in calling order.
  HookChain hooks_of_webview(std::string_view webview) const;
  HookChain hooks_of_window(std::string_view window) const;
  util::Status check_new_window(const WindowConfig& config,
                                const std::optional<std::string>& related_webview) const;
  std::vector<PageScript> page_scripts_for(const WindowConfig& config) const;

  ShellConfig config_;
  AppParts parts_;
  std::unique_ptr<Platform> platform_;
  std::shared_ptr<Clock> clock_;
  mutable std::mutex lease_mutex_;
  mutable std::condition_variable leases_ended_;
  mutable int leases_ = 0;
  std::unique_ptr<TaskPool> tasks_;
  std::string invoke_key_;
  EventRegistry events_;

  mutable std::mutex registry_mutex_;
  std::map<std::string, WindowRecord, std::less<>> windows_;
  std::map<std::string, std::string, std::less<>> webview_windows_;
};

}  // namespace shell
