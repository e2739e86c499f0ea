/*
 * Checks when window chrome is applied. Each case opens a window on a headless shell and feeds it
 * one platform event. It then reads the `dressings` count that the headless platform keeps for
 * that window. Labels beginning with "popup-" are never dressed.
 */
#include "lib/window_chrome.hpp"

#include <gtest/gtest.h>

#include "harness.hpp"

namespace ume {
namespace {

using Kind = shell::WindowEvent::Kind;

TEST(WindowChrome, DressesEveryWindowButSignInPopupsOnResizeAndFocus) {
  // These labels probe the prefix match. "popup-" with nothing after it still counts as a popup,
  // but "popup" without the dash and "Popup-2" in capitals do not, so the match is case-sensitive
  // and needs the dash.
  const char* labels[] = {"main", "print-7", "popup-1", "popup-", "popup", "Popup-2"};
  const Kind kinds[] = {Kind::Resized, Kind::Focused, Kind::Moved, Kind::CloseRequested,
                        Kind::ScaleFactorChanged};
  for (const char* label : labels) {
    for (const Kind kind : kinds) {
      // A fresh headless instance for each label and kind keeps every count at zero or one, so a
      // dressing from one case cannot leak into the next.
      testing::HeadlessUme ume;
      shell::WindowConfig config;
      config.label = label;
      ASSERT_TRUE(ume.handle().window_builder(config).build().ok());
      ume.platform->window_event(label, shell::WindowEvent(kind));
      shell::WindowEvent unfocused(Kind::Focused);
      unfocused.focused = false;
      const bool popup = std::string_view(label).starts_with("popup-");
      const bool dressing_event = kind == Kind::Resized || kind == Kind::Focused;
      // Only Resized and Focused dress a window; Moved, CloseRequested and ScaleFactorChanged
      // leave the count at zero. For example, "main" with Resized expects 1, "popup-1" with
      // Resized expects 0, and "main" with Moved expects 0.
      EXPECT_EQ(ume.platform->window(label)->dressings, !popup && dressing_event ? 1 : 0)
          << label << " event " << static_cast<int>(kind);
    }
  }
}

TEST(WindowChrome, LosingTheFocusDressesTooAndAWindowThatIsGoneIsLeftAlone) {
  testing::HeadlessUme ume;
  shell::WindowConfig config;
  config.label = "print-1";
  ASSERT_TRUE(ume.handle().window_builder(config).build().ok());
  shell::WindowEvent unfocused(Kind::Focused);
  unfocused.focused = false;
  // A Focused event whose focused flag is false still counts as a dressing event, so the count
  // reaches 1.
  ume.platform->window_event("print-1", unfocused);
  EXPECT_EQ(ume.platform->window("print-1")->dressings, 1);
  // "print-9" was never built, and the test only asks that delivering an event to that label
  // returns normally.
  ume.platform->window_event("print-9", shell::WindowEvent(Kind::Resized));  // no such window
}

}  // namespace
}  // namespace ume
