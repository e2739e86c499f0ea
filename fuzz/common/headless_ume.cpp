#include "headless_ume.hpp"

#include <atomic>
#include <cstdlib>

#include "auto_update/updater_environment.hpp"
#include "config/app_context.hpp"
#include "lib/run.hpp"
#include "scratch_folder.hpp"
#include "test_values.hpp"

namespace ume::fuzz {

namespace {

constexpr const char* kClosedUpdateEndpoint = "https://127.0.0.1:1/update.json";

// One data directory per process, made on first use.
const ScratchFolder& scratch_data_directory() {
  static const ScratchFolder folder;
  return folder;
}

// Whether an instance asked for the data directory since it was last emptied:
// nothing else knows its path, and most inputs never ask, which spares
// reading the folder after each of them.
std::atomic<bool> data_directory_asked = false;

util::Result<std::filesystem::path> data_directory() {
  data_directory_asked = true;
  return scratch_data_directory().path();
}

// Built once: it is the same for every input, and building it (above all the
// permission authority, which every copy shares and none changes) was most of
// the cost of an instance.
const shell::ShellConfig& shell_config() {
  static const shell::ShellConfig config = [] {
    AppContext context = build_app_context(testing::test_values(), {}).value();
    shell::ShellConfig built = shell_config_from(context);
    // An update check asks a closed port on loopback: nothing leaves the machine.
    built.plugin_settings.at("updater")["endpoints"] = {kClosedUpdateEndpoint};
    return built;
  }();
  return config;
}

}  // namespace

HeadlessUme::HeadlessUme() {
  auto owned_platform = std::make_unique<shell::headless::HeadlessPlatform>();
  auto owned_tasks = std::make_unique<shell::headless::ManualTaskPool>();
  platform_ = owned_platform.get();
  tasks_ = owned_tasks.get();
  platform_->set_monitor(shell::Monitor{"screen", {0, 0, 1440, 900}, {0, 25, 1440, 875}, 1});
  // Outside any bundle: no update is ever installed.
  auto updater = updater_environment(testing::test_values(), "/nonexistent/bin/ume");
  app_.emplace(assemble_app({}, NavigationSettings::from(testing::test_values()),
                            std::move(updater), data_directory)
                   .build(shell_config(), std::move(owned_platform), std::move(owned_tasks))
                   .value());
  if (app_->run() != 0) std::abort();
}

HeadlessUme::~HeadlessUme() {
  app_.reset();
  if (data_directory_asked.exchange(false)) scratch_data_directory().empty();
}

void HeadlessUme::settle() {
  constexpr int kMaxRounds = 8;
  for (int round = 0; round < kMaxRounds; ++round) {
    if (platform_->pending_main_work() == 0 && tasks_->pending() == 0) return;
    platform_->run_pending();
    tasks_->run_all();
  }
}

std::optional<shell::headless::Reply> HeadlessUme::call(
    const std::string& webview, std::optional<std::string> command,
    std::shared_ptr<shell::headless::RequestBody> body, const std::string& origin) {
  const int id = platform_->send_request(webview, std::move(command), std::move(body), origin);
  settle();
  return platform_->reply(id);
}

}  // namespace ume::fuzz
