/*
 * Arms one thread per guarded navigation, with a timeout set by how many watchdogs have already
 * acted. When the sleep ends uninterrupted and the generation still matches, the watchdog counts
 * an attempt, logs it and sends the main window to the start screen with the attempt number in the
 * query. Any later navigation or finished load bumps the generation, so stale watchdogs return
 * without acting.
 */
#include "load_watchdog/load_watchdog.hpp"

#include <algorithm>
#include <cstdio>

#include "main_window/main_webview_window.hpp"
#include "main_window/start_screen_address.hpp"

namespace ume {

namespace {

// 45 s, doubled for each slow load behind it, at most twice.
std::chrono::seconds timeout_after(std::uint32_t slow_load_attempts) {
  // The shift gives 45, 90 and then 180 seconds; min caps it at 2, so a fifth attempt still waits
  // 180.
  return std::chrono::seconds(45 << std::min(slow_load_attempts, 2u));
}

}  // namespace

void arm_load_watchdog(const shell::AppHandle& app, const SiteLoadState& state,
                       std::uint64_t generation, std::string site_host) {
  // The timeout is fixed at arming time from the attempt count at that moment.
  LoadWatchdogStart start{timeout_after(state.slow_load_attempts.load()), generation,
                          std::move(site_host)};
  (void)app.spawn_thread(kLoadWatchdogThreadName, [start = std::move(start)](shell::AppHandle app) {
    run_load_watchdog(std::move(app), start);
  });
}

void run_load_watchdog(shell::AppHandle app, LoadWatchdogStart start) {
  // An interrupted sleep ends the watchdog without acting.
  if (app.clock().sleep_for(start.timeout) == shell::SleepEnd::Interrupted) return;
  const auto state = app.state().get<SiteLoadState>();
  if (!state || state->navigation_generation.load() != start.generation) return;
  // fetch_add returns the old count, so the first watchdog to act reports attempt 1, and the next
  // one armed waits 90 s.
  const std::uint32_t attempt = state->slow_load_attempts.fetch_add(1) + 1;
  const std::string line = start.site_host +
                           " did not finish loading in time; back to the start screen (attempt " +
                           std::to_string(attempt) + ")\n";
  std::fputs(line.c_str(), stderr);
  const auto main = main_webview_window(app);
  if (!main) return;
  (void)main->webview.navigate(
      start_screen_address(std::string(kSlowRecoveryQuery) + std::to_string(attempt)));
}

}  // namespace ume
