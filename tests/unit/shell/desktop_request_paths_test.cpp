// What the desktop backend reads from the requests of its own schemes, and
// when it reports that a window moved or changed size.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "shell/gtk/frame_tracker.hpp"
#include "shell/gtk/scheme_paths.hpp"

namespace shell::gtk {
namespace {

struct PathCase {
  const char* uri;
  std::optional<std::string> expected;
};

TEST(AssetPath, NamesTheFileOnTheAssetHostOnly) {
  const PathCase cases[] = {
      {"app://localhost/index.html", "/index.html"},
      {"app://localhost/startup-bg.mp4?recover=slow#top", "/startup-bg.mp4"},
      {"app://localhost/with%20space.js", "/with space.js"},
      {"app://localhost", "/"},
      {"app://localhost/", "/"},
      {"app://elsewhere/index.html", std::nullopt},
      {"app://localhost.evil/index.html", std::nullopt},
      {"app:index.html", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const PathCase& c : cases) EXPECT_EQ(asset_path_of(c.uri), c.expected) << c.uri;
}

TEST(IpcCommand, IsThePercentDecodedHeader) {
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {"update_state", "update_state"},
      {"plugin%3Aevent%7Clisten", "plugin:event|listen"},
      {"a%2Fb%3F%23", "a/b?#"},
      {"%E3%81%82", "\xE3\x81\x82"},
      // Names a URL path would have normalised away stay as they are.
      {"", ""},
      {".", "."},
      {"..", ".."},
      {"%252e", "%2e"},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [header, command] : cases) {
    EXPECT_EQ(ipc_command_of(header), command) << header.value_or("<no header>");
  }
}

TEST(FrameTracker, ReportsOnlyWhatChanged) {
  FrameTracker tracker({0, 0, 800, 600});
  struct Step {
    Rect frame;
    bool resized;
    bool moved;
  };
  const Step steps[] = {
      {{0, 0, 800, 600}, false, false},    // the first configure of a new window
      {{0, 0, 1440, 900}, true, false},    // fitted to the work area
      {{0, 0, 1440, 900}, false, false},   // configured again, nothing changed
      {{10, 20, 1440, 900}, false, true},  // dragged
      {{10, 20, 1440, 899}, true, false},  // one pixel less high
      {{0, 0, 800, 600}, true, true},
  };
  for (const Step& step : steps) {
    const FrameChange change = tracker.update(step.frame);
    EXPECT_EQ(change.resized, step.resized) << step.frame.width << "x" << step.frame.height;
    EXPECT_EQ(change.moved, step.moved) << step.frame.x << "," << step.frame.y;
  }
}

}  // namespace
}  // namespace shell::gtk
