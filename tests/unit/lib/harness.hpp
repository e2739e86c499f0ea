#pragma once
// ume assembled as `run` assembles it, on the headless backend.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "auto_update/updater_environment.hpp"
#include "config/app_context.hpp"
#include "lib/run.hpp"
#include "shell/headless/headless_platform.hpp"
#include "shell/headless/manual_task_pool.hpp"
#include "test_values.hpp"

namespace ume::testing {

inline const std::string kSite = "https://site.test";
inline const std::string kStartScreen = "app://localhost";
inline const shell::Monitor kScreen{"screen", {0, 0, 1440, 900}, {0, 25, 1440, 875}, 1};

// A configuration without the window "main": the setup opens no main window.
// (Closing the main window would end the application.)
inline void without_main_window(shell::ShellConfig& config) { config.windows.clear(); }

struct HeadlessUme {
  shell::headless::HeadlessPlatform* platform = nullptr;
  shell::headless::ManualTaskPool* tasks = nullptr;
  std::optional<shell::App> app;

  explicit HeadlessUme(
      SetupSteps steps = {}, std::optional<shell::Monitor> monitor = kScreen,
      std::function<void(shell::headless::HeadlessPlatform&)> prepare = {},
      std::function<void(shell::ShellConfig&)> configure = {},
      std::function<void(shell::plugins::updater::UpdaterEnvironment&)> adjust_updater = {},
      DataDirectory data_directory = [] {
        return util::Result<std::filesystem::path>(util::Error{"unknown path"});
      }) {
    auto owned_platform = std::make_unique<shell::headless::HeadlessPlatform>();
    auto owned_tasks = std::make_unique<shell::headless::ManualTaskPool>();
    platform = owned_platform.get();
    tasks = owned_tasks.get();
    platform->set_monitor(monitor);
    if (prepare) prepare(*platform);
    AppContext context = build_app_context(test_values(), {}).value();
    shell::ShellConfig config = shell_config_from(context);
    if (configure) configure(config);
    // Outside any bundle unless a test makes one.
    auto updater = updater_environment(test_values(), "/nonexistent/bin/ume");
    if (adjust_updater) adjust_updater(updater);
    app.emplace(assemble_app(steps, NavigationSettings::from(test_values()), std::move(updater),
                             std::move(data_directory))
                    .build(std::move(config), std::move(owned_platform), std::move(owned_tasks))
                    .value());
  }

  shell::AppHandle handle() const { return app->handle(); }

  inline static const shell::headless::Reply kNoReply{0, "<no reply>"};
  // Stops a wait for a reply that would otherwise hang; never a speed check.
  static constexpr std::chrono::seconds kReplyGuard{60};

  // A second window with its webview, as the new-window handler makes them
  // ("popup-N", "print-N"), showing about:blank.
  void open_window(const std::string& label) {
    shell::WindowConfig config;
    config.label = label;
    config.url = "about:blank";
    ASSERT_TRUE(handle().window_builder(config).build().ok()) << label;
  }

  // A page request from a webview, carried to its answer.
  shell::headless::Reply call(const std::string& webview, const std::string& command,
                              const std::string& origin,
                              const nlohmann::json& args = nlohmann::json::object()) {
    return platform->reply(carry(webview, command, origin, args)).value_or(kNoReply);
  }
  // The same for a command answered from a thread of its own (the SQL
  // commands): the reply is waited for.
  shell::headless::Reply call_answered_later(
      const std::string& webview, const std::string& command, const std::string& origin,
      const nlohmann::json& args = nlohmann::json::object()) {
    return platform->wait_for_reply(carry(webview, command, origin, args), kReplyGuard)
        .value_or(kNoReply);
  }

 private:
  // Sends the request and runs the work it sets off on the main thread and
  // the task pool; the request's id.
  int carry(const std::string& webview, const std::string& command, const std::string& origin,
            const nlohmann::json& args) {
    const int id = platform->send_request(webview, command, args, origin);
    for (int round = 0; round < 3; ++round) {
      platform->run_pending();
      tasks->run_all();
    }
    return id;
  }
};

// The names of this process's threads, as the system shows them.
inline std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

// Standard error, from every thread, from construction until `take`.
class CapturedStderr {
 public:
  CapturedStderr() { ::testing::internal::CaptureStderr(); }
  ~CapturedStderr() {
    if (!taken_) (void)take();
  }
  std::string take() {
    taken_ = true;
    return ::testing::internal::GetCapturedStderr();
  }

 private:
  bool taken_ = false;
};

}  // namespace ume::testing
