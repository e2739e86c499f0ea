#pragma once
// Sends the main window back to the start screen when a navigation to the
// product site has not finished loading in time. Each such navigation arms its
// own watchdog thread; only the one whose navigation is still the latest, with
// no product-site page finished since, acts.

#include <chrono>
#include <cstdint>
#include <string>

#include "load_watchdog/site_load_state.hpp"
#include "shell/app.hpp"

namespace ume {

inline constexpr const char* kLoadWatchdogThreadName = "ume-load-watchdog";

struct LoadWatchdogStart {
  std::chrono::seconds timeout;
  std::uint64_t generation;  // `navigation_generation` right after the arming navigation
  std::string site_host;
};

// Main thread, from the navigation hook: starts a watchdog for the navigation
// that made `generation`. It waits 45 s, or 90 s after one slow load and 180 s
// after more. When no thread can be started, the navigation goes unguarded.
void arm_load_watchdog(const shell::AppHandle& app, const SiteLoadState& state,
                       std::uint64_t generation, std::string site_host);

// The watchdog thread's body.
void run_load_watchdog(shell::AppHandle app, LoadWatchdogStart start);

}  // namespace ume
