/*
 * Drives the background update thread: a first pause, a bounded poll for the site's load flag,
 * then passes separated by the pass period until one installs. Any sleep that ends early stops the
 * thread.
 */
#include "auto_update/update_scheduler.hpp"

#include <cstdio>

#include "load_watchdog/site_load_state.hpp"

namespace ume {

namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;

bool site_loaded(const shell::AppHandle& app) {
  const auto state = app.state().get<SiteLoadState>();
  // Without SiteLoadState the site never counts as loaded, so the wait runs to its bound.
  return state && state->site_loaded.load();
}

// Whole seconds since `start`; nothing when the clock reads earlier.
seconds elapsed_since(shell::Clock& clock, shell::Clock::TimePoint start) {
  const auto now = clock.now();
  // A clock reading at or before start gives zero rather than a negative span.
  return now > start ? duration_cast<seconds>(now - start) : seconds{0};
}

// False when the event loop ended meanwhile.
bool wait_for_the_site(const shell::AppHandle& app) {
  shell::Clock& clock = app.clock();
  const auto start = clock.now();
  while (!site_loaded(app) && elapsed_since(clock, start) < UpdateSchedule::kSiteWaitBound) {
    if (clock.sleep_for(UpdateSchedule::kSitePoll) == shell::SleepEnd::Interrupted) return false;
  }
  // Timing out also returns true, so the pass runs even when the site never loads.
  return true;
}

// True when the pass installed an update, which ends the schedule.
bool report(const UpdatePassOutcome& outcome) {
  if (const auto* failed = std::get_if<FailedUpdate>(&outcome)) {
    std::fprintf(stderr, "ume update check failed: %s\n", failed->error.c_str());
  }
  const auto* installed = std::get_if<InstalledUpdate>(&outcome);
  if (installed) {
    std::fprintf(stderr, "ume %s installed; it runs at the next launch\n",
                 installed->version.c_str());
  }
  return installed != nullptr;
}

}  // namespace

void run_update_scheduler(const shell::AppHandle& app, const UpdatePass& pass) {
  shell::Clock& clock = app.clock();
  if (clock.sleep_for(UpdateSchedule::kFirstPause) == shell::SleepEnd::Interrupted) return;
  if (!wait_for_the_site(app)) return;
  // A failed pass and a pass that found nothing both lead to another sleep of the pass period, six
  // hours.
  while (!report(pass(app))) {
    if (clock.sleep_for(UpdateSchedule::kPassPeriod) == shell::SleepEnd::Interrupted) return;
  }
}

}  // namespace ume
