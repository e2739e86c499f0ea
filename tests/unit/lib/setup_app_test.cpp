/*
 * Runs ume's setup under each scenario: an existing or missing main entry, a failing window build,
 * and odd monitors. Each run captures standard error and the exit status, then checks the main
 * window's presence, visibility and frame. It also checks that the later setup steps ran: the
 * update thread, the icon restore and deep-link forwarding.
 */
#include "lib/setup_app.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include "harness.hpp"
#include "main_window/main_webview_window.hpp"
#include "shell/one_answer.hpp"

// Rows name only the fields that differ from the usual situation.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ume {
namespace {

using testing::HeadlessUme;
using Monitor = shell::Monitor;

struct Scenario {
  const char* what;
  bool existing_main = false;
  bool entry_main = true;
  bool build_fails = false;
  // The default monitor's work area becomes the main window's frame; the empty work area and the
  // missing screen both fall back to {0, 0, 800, 600}.
  std::optional<Monitor> monitor = Monitor{"m", {0, 0, 1440, 900}, {0, 25, 1440, 875}, 1};
  // Expected:
  int status = 0;
  bool window_shown = true;
  shell::Rect frame{0, 25, 1440, 875};
  bool setup_went_on = true;  // thread, icon restore and listeners
};

const Scenario kScenarios[] = {
    {.what = "visible frame 1440x875"},
    {.what = "main window already there", .existing_main = true},
    {.what = "no entry main", .entry_main = false, .window_shown = false},
    {.what = "failing build",
     .build_fails = true,
     .status = 101,
     .window_shown = false,
     .setup_went_on = false},
    {.what = "no screen", .monitor = std::nullopt, .frame = {0, 0, 800, 600}},
    {.what = "empty work area",
     .monitor = Monitor{"m", {}, {0, 0, 0, 875}, 1},
     .frame = {0, 0, 800, 600}},
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.what; }

class SetupApp : public ::testing::TestWithParam<Scenario> {};

TEST_P(SetupApp, DoesWhatTheSituationAllows) {
  const Scenario& s = GetParam();
  shell::OneAnswer<std::string> thread_name;
  int icon_restores = 0;
  SetupSteps steps;
  // Reports the name of the thread the scheduler runs on; setup is expected to run it on a thread
  // named "ume-auto-update".
  steps.update_scheduler = [sender = thread_name.sender()](shell::AppHandle) {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    sender.send(name);
  };
  steps.restore_saved_app_icon = [&](shell::AppHandle&) { ++icon_restores; };

  // Held in an optional so the application can be destroyed before the thread's answer is awaited.
  std::optional<HeadlessUme> ume;
  ume.emplace(
      steps, s.monitor,
      [&](shell::headless::HeadlessPlatform& platform) {
        if (s.build_fails) platform.fail(shell::headless::Operation::CreateWindow, "no display");
      },
      [&](shell::ShellConfig& config) {
        // Renames the configured window, leaving no entry named "main"; the test then expects no
        // window at all.
        if (!s.entry_main) config.windows.front().label = "other";
      });
  // A main window built before run is kept, with its about:blank URL, instead of a second one
  // being created.
  if (s.existing_main) {
    shell::WindowConfig existing;
    existing.label = "main";
    existing.url = "about:blank";
    ASSERT_TRUE(ume->handle().window_builder(existing).build().ok());
  }
  std::vector<std::string> forwarded;
  ume->handle().listen("deep-link", [&](const shell::Event& e) { forwarded.push_back(e.payload); });

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ume->app->run(), s.status);
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(stderr_text, s.build_fails ? "Failed to setup app: no display\n" : "");

  const auto* main = ume->platform->window("main");
  // One window when a main window was either present or configured and the build did not fail,
  // else none.
  EXPECT_EQ(ume->platform->window_labels().size(),
            (s.existing_main || s.entry_main) && !s.build_fails ? 1u : 0u);
  if (s.window_shown) {
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->visible);
    EXPECT_GE(main->dressings, 1);
    EXPECT_EQ(main->frame, s.frame);
    EXPECT_EQ(main->spec.url, s.existing_main ? "about:blank" : "app://localhost/index.html");
  }

  // Setup's listener turns each URL of the array into one "deep-link" event, so one URL gives one
  // forwarded event.
  ASSERT_TRUE(ume->handle().emit("deep-link://new-url", R"(["ume://open/x"])").ok());
  EXPECT_EQ(forwarded.size(), s.setup_went_on ? 1u : 0u);
  EXPECT_EQ(icon_restores, s.setup_went_on ? 1 : 0);
  ume.reset();  // drops every copy of the steps but the thread's own
  // Drops the test's copy too, so that with no thread started no sender remains and receive gives
  // nullopt.
  steps = {};
  EXPECT_EQ(thread_name.receive(),
            s.setup_went_on ? std::optional<std::string>("ume-auto-update") : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SetupApp, ::testing::ValuesIn(kScenarios));

TEST(MainWebviewWindow, IsTheWindowMainHoldingOnlyItsOwnWebview) {
  HeadlessUme ume;
  // No main window exists before run; after closing it, the lookup finds none again.
  EXPECT_FALSE(main_webview_window(ume.handle()));
  ASSERT_EQ(ume.app->run(), 0);
  const auto main = main_webview_window(ume.handle());
  ASSERT_TRUE(main);
  EXPECT_EQ(main->window.label(), "main");
  EXPECT_EQ(main->webview.label(), "main");
  ASSERT_TRUE(main->window.close().ok());
  EXPECT_FALSE(main_webview_window(ume.handle()));
}

}  // namespace
}  // namespace ume
