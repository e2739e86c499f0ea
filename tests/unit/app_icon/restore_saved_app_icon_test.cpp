/*
 * Starts ume with restore_saved_app_icon as a setup step and checks, row by row, the picture shown
 * after start-up, whether the bundle's folder icon was set and what went to stderr. It also checks
 * that the saved file is left as written.
 */
#include "app_icon/restore_saved_app_icon.hpp"

#include <gtest/gtest.h>

#include "app_icon/bundle_icon.hpp"
#include "config/default_window_icon.hpp"
#include "icon_scene.hpp"

namespace ume {
namespace {

using testing::IconScene;
using testing::read_bytes;
using testing::write_bytes;

// Copies the default window icon's pixels into a byte vector so that they compare with the
// backend's rgba.
std::vector<std::uint8_t> default_icon_pixels() {
  const RgbaImage icon = default_window_icon();
  return {icon.pixels.begin(), icon.pixels.end()};
}

TEST(RestoreSavedAppIcon, ShowsTheSavedIconAtStartUp) {
  const struct {
    const char* what;
    std::optional<std::string> saved;
    std::function<void(IconScene&)> prepare = nullptr;
    std::optional<std::string> shown = std::nullopt;  // nullopt: the default icon
    bool bundle_icon_set = false;
    // Only an image the backend cannot read as a picture is reported here; the other failing rows
    // fall back to the default icon without output.
    std::string stderr_text = "";
    bool outside_bundle = false;
  } rows[] = {
      {"no choice", std::nullopt},
      {"a name with its image", "giant\n", nullptr, "giant", true},
      {"the bundle keeps its own custom icon", "giant",
       [](IconScene& s) { write_bytes(s.bundle / kBundleIconFile, "earlier icon"); }, "giant"},
      {"a dangling custom icon counts as none", "giant",
       [](IconScene& s) {
         // A symlink to a file that never exists; the row expects the folder icon to be set, while
         // a real earlier file, as in the row before, is kept and not registered.
         std::filesystem::create_symlink(s.folder / "gone.png", s.bundle / kBundleIconFile);
       },
       "giant", true},
      {"a name outside the table", "Giant"},
      {"a missing image", "giant", [](IconScene& s) { std::filesystem::remove(s.image("giant")); }},
      {"an image that is none", "giant", [](IconScene& s) { s.corrupt.insert("giant"); },
       std::nullopt, false, "[app-icon] restore failed: app_icon_unreadable_asset\n"},
      {"outside a bundle", "giant", nullptr, std::nullopt, false, "", true},
  };
  for (const auto& row : rows) {
    IconScene scene;
    // The choice is written and the scene prepared before start, since the restore runs during
    // start-up.
    if (row.saved) write_bytes(scene.choice, *row.saved);
    if (row.prepare) row.prepare(scene);
    testing::CapturedStderr captured;
    SetupSteps steps;
    steps.restore_saved_app_icon = restore_saved_app_icon;
    const auto ume = row.outside_bundle ? scene.start_from(scene.folder / "build" / "ume", steps)
                                        : scene.start(steps);
    EXPECT_EQ(captured.take(), row.stderr_text) << row.what;
    const auto& icon = ume->platform->app_icon();
    ASSERT_TRUE(icon) << row.what;
    // Rows without shown expect the pixels of default_window_icon.
    EXPECT_EQ(icon->rgba, row.shown ? scene.picture_of(*row.shown).rgba : default_icon_pixels())
        << row.what;
    EXPECT_EQ(ume->platform->folder_icons().contains(scene.bundle.string()), row.bundle_icon_set)
        << row.what;
    if (row.saved) {
      EXPECT_EQ(read_bytes(scene.choice), *row.saved) << row.what;
    }
  }
}

}  // namespace
}  // namespace ume
