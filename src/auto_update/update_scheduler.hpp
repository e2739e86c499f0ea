#pragma once
// When the background update pass runs: after a first pause and, at most ten
// minutes longer, once the product site has loaded; then six hours after each
// pass that installed nothing; never again after one that installed.

#include <chrono>
#include <functional>

#include "auto_update/update_pass.hpp"
#include "shell/app.hpp"

namespace ume {

struct UpdateSchedule {
  static constexpr std::chrono::seconds kFirstPause{20};
  static constexpr std::chrono::seconds kSitePoll{1};
  // The wait for the site ends at the first poll that finds this much elapsed.
  static constexpr std::chrono::seconds kSiteWaitBound{600};
  static constexpr std::chrono::seconds kPassPeriod{21'600};
};

using UpdatePass = std::function<UpdatePassOutcome(const shell::AppHandle& app)>;

// The body of the thread "ume-auto-update": sleeps on the application's clock,
// runs `pass` on this thread and reports each outcome on standard error.
// Returns after a pass has installed an update, or once the event loop has
// ended (its sleeps end with it).
void run_update_scheduler(const shell::AppHandle& app, const UpdatePass& pass);

}  // namespace ume
