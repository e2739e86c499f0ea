#include "lib/content_process_termination.hpp"

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>

#include "main_window/start_screen_address.hpp"
#include "shell/app.hpp"

namespace ume {

namespace {

constexpr std::chrono::seconds kCrashWindow{60};

// When the recent terminations happened, oldest first; older ones are forgotten.
class CrashHistory {
 public:
  // Notes a termination at `now`; true when two others happened less than 60 s before.
  bool note_is_crash_loop(shell::Clock::TimePoint now) {
    std::lock_guard lock(mutex_);
    while (!instants_.empty() && now - instants_.front() >= kCrashWindow) instants_.pop_front();
    const bool crash_loop = instants_.size() >= 2;
    instants_.push_back(now);
    return crash_loop;
  }

 private:
  std::mutex mutex_;
  std::deque<shell::Clock::TimePoint> instants_;
};

void on_content_process_terminated(shell::AppHandle& app, const shell::Termination& termination,
                                   CrashHistory& history) {
  const bool crash_loop = history.note_is_crash_loop(app.clock().now());
  std::fputs(crash_loop ? "WebKit content process terminated (crash loop: true)\n"
                        : "WebKit content process terminated (crash loop: false)\n",
             stderr);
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
