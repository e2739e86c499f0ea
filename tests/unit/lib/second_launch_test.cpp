/*
 * Checks what a second launch of ume does: the running main window is un-minimised, shown and
 * presented once more, and each URL the launch carried is forwarded as a "deep-link" event.
 * Without a main window, no other window is brought forward.
 */
#include "lib/second_launch.hpp"

#include <gtest/gtest.h>

#include "harness.hpp"

namespace ume {
namespace {

struct Launch {
  const char* what;
  std::vector<std::string> urls;
};

class SecondLaunch : public ::testing::TestWithParam<Launch> {};

TEST_P(SecondLaunch, BringsTheMainWindowForwardAfterItsLinks) {
  testing::HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  std::vector<std::string> forwarded;
  ume.handle().listen("deep-link", [&](const shell::Event& e) { forwarded.push_back(e.payload); });
  ASSERT_TRUE(ume.handle().get_window("main")->minimize().ok());
  // Start-up already presents the main window, so the count is compared with its value before the
  // launch.
  const int shown_before = ume.platform->window("main")->presentations;

  ume.platform->second_launch(GetParam().urls);
  const auto* main = ume.platform->window("main");
  EXPECT_FALSE(main->minimized);
  EXPECT_TRUE(main->visible);
  EXPECT_EQ(main->presentations, shown_before + 1);
  // One "deep-link" event for each URL the launch carried.
  EXPECT_EQ(forwarded.size(), GetParam().urls.size());
}

INSTANTIATE_TEST_SUITE_P(Launches, SecondLaunch,
                         ::testing::Values(Launch{"without links", {}},
                                           Launch{"with links", {"ume://a", "ume://b"}}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(SecondLaunchWithoutMainWindow, BringsNothingForward) {
  testing::HeadlessUme ume({}, testing::kScreen, {}, testing::without_main_window);
  ASSERT_EQ(ume.app->run(), 0);
  // A print window exists, but a second launch only brings the main window forward, so it is never
  // presented.
  ume.open_window("print-0");
  ume.platform->second_launch({});
  EXPECT_EQ(ume.platform->window("print-0")->presentations, 0);
}

}  // namespace
}  // namespace ume
