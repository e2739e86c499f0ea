/*
 * Tests run_update_scheduler on the headless platform's virtual clock. ScriptedPasses stands in
 * for the update pass: it returns scripted outcomes in order and records when each pass began.
 * Scheduler runs the scheduler on its own thread and moves virtual time only while that thread
 * sleeps, so each check sees a settled state. The tests cover the 20 s first pause and the
 * once-a-second polls until the site loads or 600 s pass. They also check the 21,600 s pause
 * measured from a pass's end, the stderr line for each outcome, and the scheduler's end after an
 * install or when the event loop ends. All times are offsets from Scheduler::start.
 */
#include "auto_update/update_scheduler.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "harness.hpp"
#include "load_watchdog/site_load_state.hpp"

namespace ume {
namespace {

using namespace std::chrono_literals;
using testing::CapturedStderr;
using testing::HeadlessUme;
using TimePoint = shell::Clock::TimePoint;

// A pass that takes the outcomes it is given in turn, records when each run
// began and may take virtual time of its own.
class ScriptedPasses {
 public:
  // duration is virtual time each pass uses up, so a test can show that the next pause counts from
  // the pass's end.
  ScriptedPasses(HeadlessUme& ume, std::vector<UpdatePassOutcome> outcomes,
                 shell::Clock::Duration duration = 0s)
      : ume_(ume), outcomes_(std::move(outcomes)), duration_(duration) {}

  UpdatePass pass() {
    // Captures this, so ScriptedPasses must outlive the scheduler thread; the tests declare it
    // before Scheduler for that reason.
    return [this](const shell::AppHandle& app) {
      std::lock_guard lock(mutex_);
      started_.push_back(app.clock().now());
      if (duration_ > 0s) ume_.platform->advance_time(duration_);
      // A pass beyond the scripted outcomes makes at() throw std::out_of_range.
      return outcomes_.at(started_.size() - 1);
    };
  }
  std::vector<TimePoint> started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }

 private:
  HeadlessUme& ume_;
  std::vector<UpdatePassOutcome> outcomes_;
  shell::Clock::Duration duration_;
  mutable std::mutex mutex_;
  std::vector<TimePoint> started_;
};

class Scheduler {
 public:
  // start_ is read from clock_ before the thread starts, which relies on clock_ being declared
  // first; all offsets count from this moment.
  explicit Scheduler(HeadlessUme& ume, ScriptedPasses& passes)
      : clock_(ume.platform->virtual_clock()), start_(clock_.now()) {
    // The handle and the pass are copied into the lambda, so the thread holds no reference to the
    // Scheduler itself.
    thread_ = std::async(std::launch::async, [app = ume.handle(), pass = passes.pass()] {
      run_update_scheduler(app, pass);
    });
  }
  ~Scheduler() {
    // The wait returns only once the scheduler ends, which is why every test ends with exit(0) or
    // an install.
    if (thread_.valid()) thread_.wait();
  }

  // Moves time on to `at` after the scheduler started, once it sleeps, and
  // returns when it next sleeps or has ended.
  void advance_to(shell::Clock::Duration at) {
    // Waiting for a sleeper first ensures the scheduler has reached its wait before time jumps, so
    // the jump cannot skip a wake.
    clock_.wait_for_sleepers(1);
    // After the jump, the loop below spins until the thread has finished or sleeps toward a wake
    // still in the future.
    clock_.advance_to(start_ + at);
    while (!ended() && !asleep()) std::this_thread::yield();
  }
  // The time after its start at which it will wake next.
  shell::Clock::Duration next_wake() {
    clock_.wait_for_sleepers(1);
    // The earliest pending wake, as an offset from the start.
    return clock_.wake_times().front() - start_;
  }
  // wait_for(0s) polls the future without blocking.
  bool ended() { return thread_.wait_for(0s) == std::future_status::ready; }
  TimePoint start() const { return start_; }

 private:
  bool asleep() const {
    const auto wakes = clock_.wake_times();
    // A wake at or before now is due but not yet taken, so the thread still counts as running.
    return !wakes.empty() && wakes.front() > clock_.now();
  }

  shell::headless::VirtualClock& clock_;
  TimePoint start_;
  std::future<void> thread_;
};

void mark_site_loaded(HeadlessUme& ume) {
  // The scheduler reads this flag to decide whether the first pass may run.
  ume.handle().state().get<SiteLoadState>()->site_loaded = true;
}

TEST(UpdateScheduler, PassesRightAfterTheFirstPauseWhenTheSiteHasLoaded) {
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  mark_site_loaded(ume);
  ScriptedPasses passes(ume, {NothingToInstall{}});
  Scheduler scheduler(ume, passes);
  EXPECT_EQ(scheduler.next_wake(), 20s);
  scheduler.advance_to(20s);
  EXPECT_EQ(passes.started(), std::vector{scheduler.start() + 20s});
  // The pass took no virtual time, so the next pass comes 21,600 s after it started.
  EXPECT_EQ(scheduler.next_wake(), 20s + 21'600s);
  ume.handle().exit(0);
}

struct SiteWait {
  const char* what;
  std::vector<shell::Clock::Duration> steps;  // moments after the first pause
  // nullopt means the site never loads.
  std::optional<shell::Clock::Duration> loads_at;
  shell::Clock::Duration first_pass;  // after the first pause
};

void PrintTo(const SiteWait& w, std::ostream* os) { *os << w.what; }

// In the second row, the jump to 599.9 s counts as 599 whole seconds, below the 600 s bound. The
// scheduler therefore polls once more a second later, at 600.9 s, and passes then.
const SiteWait kSiteWaits[] = {
    {"never loads: the bound", {600s}, std::nullopt, 600s},
    {"599.9 s are 599 whole seconds: one more poll",
     {599'900ms, 600'900ms},
     std::nullopt,
     600'900ms},
    {"loads during the wait: the next poll", {5s, 6s}, 5'500ms, 6s},
};

class UpdateSchedulerSiteWait : public ::testing::TestWithParam<SiteWait> {};

TEST_P(UpdateSchedulerSiteWait, RunsTheFirstPassAtTheFirstPollThatAllowsIt) {
  const SiteWait& w = GetParam();
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  ScriptedPasses passes(ume, {NothingToInstall{}});
  Scheduler scheduler(ume, passes);
  scheduler.advance_to(20s);
  // The first poll comes one second after the pause.
  EXPECT_EQ(scheduler.next_wake(), 21s) << "polls once a second";
  for (const auto step : w.steps) {
    // The site is marked loaded just before the first step that passes loads_at, and only while no
    // pass has run. In the third row that is before the 6 s step, so the pass runs at 6 s.
    if (w.loads_at && *w.loads_at < step && passes.started().empty()) mark_site_loaded(ume);
    EXPECT_TRUE(passes.started().empty()) << "before " << (step.count());
    scheduler.advance_to(20s + step);
  }
  EXPECT_EQ(passes.started(), std::vector{scheduler.start() + 20s + w.first_pass});
  ume.handle().exit(0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, UpdateSchedulerSiteWait, ::testing::ValuesIn(kSiteWaits));

TEST(UpdateScheduler, ReportsEachOutcomeAndEndsAfterAnInstall) {
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  mark_site_loaded(ume);
  // Each pass takes 90 s: the next one starts six hours after its end.
  ScriptedPasses passes(ume,
                        {FailedUpdate{"`Download request failed with status: 404 Not Found`"},
                         NothingToInstall{}, InstalledUpdate{"0.2.0"}},
                        90s);
  // Captures stderr from here on; the first pass's failure should appear with its prefix.
  CapturedStderr captured;
  Scheduler scheduler(ume, passes);
  scheduler.advance_to(20s);
  EXPECT_EQ(captured.take(),
            "ume update check failed: `Download request failed with status: 404 Not Found`\n");
  // The pause counts from the pass's end: 20 + 90 + 21,600 = 21,710 s.
  EXPECT_EQ(scheduler.next_wake(), 20s + 90s + 21'600s);

  CapturedStderr quiet;
  scheduler.advance_to(20s + 90s + 21'600s);
  EXPECT_EQ(quiet.take(), "") << "nothing found says nothing";
  // Two cycles of pass and pause after the first pause: 20 + 2 × 21,690 = 43,400 s.
  const auto third = 20s + 2 * (90s + 21'600s);
  EXPECT_EQ(scheduler.next_wake(), third);

  CapturedStderr installed;
  scheduler.advance_to(third);
  while (!scheduler.ended()) std::this_thread::yield();
  EXPECT_EQ(installed.take(), "ume 0.2.0 installed; it runs at the next launch\n");
  EXPECT_EQ(passes.started().size(), 3u);
  // No wake time left: the scheduler stopped after the install instead of sleeping again.
  EXPECT_TRUE(ume.platform->virtual_clock().wake_times().empty()) << "no further pass";
  // An install never relaunches the app; the new version waits for the next launch.
  EXPECT_EQ(ume.platform->relaunches(), 0);
}

TEST(UpdateScheduler, EndsWhenTheEventLoopEndsWhileItWaits) {
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  // No outcomes are scripted, so any pass would throw. The site never loads and the loop ends at
  // 23 s, well before the 600 s bound.
  ScriptedPasses passes(ume, {});
  Scheduler scheduler(ume, passes);
  scheduler.advance_to(20s + 3s);
  // Ending the loop while the scheduler sleeps must wake it and end it.
  ume.handle().exit(0);
  while (!scheduler.ended()) std::this_thread::yield();
  EXPECT_TRUE(passes.started().empty());
}

}  // namespace
}  // namespace ume
