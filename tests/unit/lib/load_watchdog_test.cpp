#include "load_watchdog/load_watchdog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "harness.hpp"

// Rows name only the fields that differ from the usual situation.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ume {
namespace {

using namespace std::chrono_literals;
using shell::FrameKind;
using testing::CapturedStderr;
using testing::HeadlessUme;

const std::string kStartScreenPage = "app://localhost/index.html";

std::string slow_load_line(int attempt) {
  return "site.test did not finish loading in time; back to the start screen (attempt " +
         std::to_string(attempt) + ")\n";
}

std::string slow_recovery_address(int attempt) {
  return kStartScreenPage + "?recover=slow&attempt=" + std::to_string(attempt);
}

// Runs on the main thread what a woken watchdog hands to it.
void carry_out_its_navigation(HeadlessUme& ume) {
  while (ume.platform->pending_main_work() == 0) std::this_thread::yield();
  ume.platform->run_pending();
}

struct Scene {
  const char* what;
  bool newer_generation = false;
  bool main_window = true;
  bool loop_ends = false;  // before the timeout
  std::uint32_t attempts_before = 0;
  // Expected: the attempt counted and reported, and whether the main window went back.
  std::optional<int> attempt;
  bool sent_back = false;
};

void PrintTo(const Scene& s, std::ostream* os) { *os << s.what; }

const Scene kScenes[] = {
    {.what = "still the latest navigation", .attempt = 1, .sent_back = true},
    {.what = "counting on after slow loads", .attempts_before = 4, .attempt = 5, .sent_back = true},
    {.what = "a newer navigation or a finished load", .newer_generation = true},
    {.what = "no main window", .main_window = false, .attempt = 1},
    {.what = "the event loop ended while it slept", .loop_ends = true},
};

class LoadWatchdog : public ::testing::TestWithParam<Scene> {};

TEST_P(LoadWatchdog, ActsOnlyWhenNothingHappenedMeanwhile) {
  const Scene& s = GetParam();
  HeadlessUme ume({}, testing::kScreen, {}, s.main_window ? nullptr : testing::without_main_window);
  ASSERT_EQ(ume.app->run(), 0);
  const auto state = ume.handle().state().get<SiteLoadState>();
  state->navigation_generation = s.newer_generation ? 4 : 3;
  state->slow_load_attempts = s.attempts_before;
  CapturedStderr captured;

  auto watchdog = std::async(std::launch::async, [app = ume.handle()] {
    run_load_watchdog(app, {45s, 3, "site.test"});
  });
  ume.platform->virtual_clock().wait_for_sleepers(1);
  if (s.loop_ends) {
    ume.handle().exit(0);
  } else {
    ume.platform->advance_time(45s);
  }
  // The main thread carries out whatever the watchdog hands to it, until it ends.
  while (watchdog.wait_for(0s) != std::future_status::ready) {
    ume.platform->run_pending();
    std::this_thread::yield();
  }

  EXPECT_EQ(captured.take(), s.attempt ? slow_load_line(*s.attempt) : "");
  EXPECT_EQ(state->slow_load_attempts, s.attempt.value_or(s.attempts_before));
  if (s.main_window) {
    EXPECT_EQ(ume.platform->window("main")->url,
              s.sent_back ? slow_recovery_address(*s.attempt) : kStartScreenPage);
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, LoadWatchdog, ::testing::ValuesIn(kScenes));

TEST(LoadWatchdog, SlowLoadsWaitLongerEachTimeUntilTheSiteLoads) {
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  const auto state = ume.handle().state().get<SiteLoadState>();
  auto& clock = ume.platform->virtual_clock();
  const auto navigate_to_site = [&] {
    ASSERT_EQ(ume.platform->request_navigation("main", "https://site.test/home", FrameKind::Main),
              shell::NavigationVerdict::Allow);
  };
  CapturedStderr captured;
  std::string lines;
  int attempt = 0;
  for (const auto timeout : {45s, 90s, 180s, 180s}) {
    ++attempt;
    navigate_to_site();
    clock.wait_for_sleepers(1);
    ASSERT_EQ(clock.wake_times(), std::vector{clock.now() + timeout}) << "attempt " << attempt;
    ume.platform->advance_time(timeout);
    carry_out_its_navigation(ume);
    lines += slow_load_line(attempt);
    EXPECT_EQ(ume.platform->window("main")->url, slow_recovery_address(attempt));
    EXPECT_EQ(state->slow_load_attempts, static_cast<std::uint32_t>(attempt));
  }
  EXPECT_EQ(captured.take(), lines);

  // The site loads at last: the next slow load waits 45 s again. The watchdog
  // of the load that finished sleeps on, disarmed.
  ASSERT_TRUE(ume.platform->load_page("main", "https://site.test/home"));
  EXPECT_EQ(state->slow_load_attempts, 0u);
  EXPECT_TRUE(state->site_loaded);
  const auto finished_at = clock.now();
  navigate_to_site();
  clock.wait_for_sleepers(2);
  EXPECT_EQ(clock.wake_times(), (std::vector{finished_at + 45s, finished_at + 180s}));
}

// Until the woken watchdogs have ended (their name, cut to 15 bytes, is gone)
// or one of them has handed the main thread its navigation.
void wait_for_watchdogs_to_end_or_act(HeadlessUme& ume) {
  while (std::ranges::count(testing::thread_names(), "ume-load-watchd") != 0 &&
         ume.platform->pending_main_work() == 0) {
    std::this_thread::yield();
  }
}

TEST(LoadWatchdog, ANavigationThatEndsWithoutADocumentDisarmsItsWatchdog) {
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  auto& clock = ume.platform->virtual_clock();
  const auto navigate_to_site = [&](const std::string& url) {
    ASSERT_EQ(ume.platform->request_navigation("main", url, FrameKind::Main),
              shell::NavigationVerdict::Allow);
    clock.wait_for_sleepers(1);
  };
  CapturedStderr captured;
  // A download, say: the main window keeps its page.
  navigate_to_site("https://site.test/report.pdf");
  ume.platform->page_load("main", "https://site.test/report.pdf", shell::PageLoadEvent::Abandoned);
  ume.platform->advance_time(45s);
  wait_for_watchdogs_to_end_or_act(ume);
  EXPECT_EQ(ume.platform->pending_main_work(), 0u);
  EXPECT_EQ(ume.platform->window("main")->url, kStartScreenPage);
  EXPECT_EQ(ume.handle().state().get<SiteLoadState>()->slow_load_attempts, 0u);
  EXPECT_EQ(captured.take(), "");

  // The navigation after it is guarded as ever.
  CapturedStderr next;
  navigate_to_site("https://site.test/home");
  ume.platform->advance_time(45s);
  carry_out_its_navigation(ume);
  EXPECT_EQ(ume.platform->window("main")->url, slow_recovery_address(1));
  EXPECT_EQ(next.take(), slow_load_line(1));
}

}  // namespace
}  // namespace ume
