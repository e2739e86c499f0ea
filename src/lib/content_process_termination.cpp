#include "lib/content_process_termination.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "main_window/start_screen_address.hpp"
#include "shell/app.hpp"

namespace ume {

namespace {

constexpr std::chrono::seconds kCrashWindow{60};

// The recent terminations, oldest first; older ones are forgotten. One
// process that held several webviews ended once: it is counted once.
class CrashHistory {
 public:
  struct Verdict {
    bool crash_loop = false;
    bool first_of_its_process = true;
  };

  // Notes the end of `process` at `now`. A crash loop: two others ended less
  // than 60 s before. The other webviews of a process counted already get its
  // verdict again.
  Verdict note(shell::Clock::TimePoint now, std::optional<std::uint64_t> process) {
    std::lock_guard lock(mutex_);
    while (!ended_.empty() && now - ended_.front().at >= kCrashWindow) ended_.pop_front();
    if (process) {
      for (const Ended& ended : ended_) {
        if (ended.process == process) return {ended.crash_loop, false};
      }
    }
    const bool crash_loop = ended_.size() >= 2;
    ended_.push_back({now, process, crash_loop});
    return {crash_loop, true};
  }

 private:
  struct Ended {
    shell::Clock::TimePoint at;
    std::optional<std::uint64_t> process;
    bool crash_loop;
  };
  std::mutex mutex_;
  std::deque<Ended> ended_;
};

void on_content_process_terminated(shell::AppHandle& app, const shell::Termination& termination,
                                   CrashHistory& history) {
  const auto [crash_loop, first] = history.note(app.clock().now(), termination.process);
  if (first) {
    std::fputs(crash_loop ? "WebKit content process terminated (crash loop: true)\n"
                          : "WebKit content process terminated (crash loop: false)\n",
               stderr);
  }
  const auto webview = app.get_webview(termination.webview);
  if (!webview) return;
  if (crash_loop && webview->navigate(start_screen_address(kCrashRecoveryQuery))) return;
  (void)webview->reload();
}

}  // namespace

shell::TerminationHook content_process_termination_hook() {
  return [history = std::make_shared<CrashHistory>()](shell::AppHandle& app,
                                                      const shell::Termination& termination) {
    on_content_process_terminated(app, termination, *history);
  };
}

}  // namespace ume
