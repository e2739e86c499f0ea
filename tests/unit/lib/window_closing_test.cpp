/*
 * Checks what a window close takes down with it. consequence_of_closing decides from the closed
 * label and the other open labels. The fixture tests send a close request through the headless
 * platform, then check the shell's window list and whether its event loop still accepts work. Only
 * the exact label "main" ends the application.
 */
#include "lib/window_closing.hpp"

#include <gtest/gtest.h>

#include "harness.hpp"

namespace ume {
namespace {

TEST(WindowClosing, TheMainWindowTakesEveryOtherWindowAndTheApplicationWithIt) {
  const std::vector<std::string> others = {"popup-1", "print-0", "web-auth-3"};
  // Closing "main" lists every other window, in the order given, and ends the application.
  const ClosingConsequence main = consequence_of_closing("main", others);
  EXPECT_EQ(main.windows_closing_too, others);
  EXPECT_TRUE(main.ends_the_application);
  // "mainly" and "Main" show that the whole label is compared, case-sensitively, so neither counts
  // as the main window.
  for (const char* closed : {"print-0", "popup-1", "web-auth-3", "mainly", "Main"}) {
    const ClosingConsequence other = consequence_of_closing(closed, {"main"});
    EXPECT_TRUE(other.windows_closing_too.empty()) << closed;
    EXPECT_FALSE(other.ends_the_application) << closed;
  }
}

// ume with a print window and a popup over its main window.
struct ThreeWindows {
  ThreeWindows() {
    // run() must return 0 here, before the print window and the popup are opened beside "main".
    EXPECT_EQ(ume.app->run(), 0);
    ume.open_window("print-0");
    ume.open_window("popup-1");
  }
  // Whether the event loop still takes work.
  bool running() const {
    // A zero-delay no-op task is posted only to see whether scheduling succeeds; once the
    // application has ended it fails, so running() returns false.
    return ume.handle().run_on_main_after(std::chrono::seconds(0), [] {}).ok();
  }
  testing::HeadlessUme ume;
};

TEST(WindowClosing, ClosingTheMainWindowEndsTheApplicationWithItsWindows) {
  ThreeWindows app;
  app.ume.platform->request_close("main");
  for (const char* label : {"main", "print-0", "popup-1"}) {
    // The platform's records still exist for closed windows, so their closed flag can be read
    // after the shell has dropped them.
    EXPECT_TRUE(app.ume.platform->window(label)->closed) << label;
  }
  EXPECT_TRUE(app.ume.handle().window_labels().empty());
  EXPECT_FALSE(app.running());
}

TEST(WindowClosing, ClosingAnotherWindowLeavesTheRestOpen) {
  ThreeWindows app;
  app.ume.platform->request_close("print-0");
  // Only the closed label drops out of the shell's list, and the loop keeps accepting work.
  EXPECT_EQ(app.ume.handle().window_labels(), (std::vector<std::string>{"main", "popup-1"}));
  EXPECT_TRUE(app.running());
}

}  // namespace
}  // namespace ume
