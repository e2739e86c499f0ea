/*
 * Checks how the image for an icon name is found under the bundle's resources folder, and when the
 * running executable counts as being inside a bundle. Outside a bundle, lookups fail with an error
 * naming the executable.
 */
#include "app_icon/icon_asset.hpp"

#include <gtest/gtest.h>

#include "app_icon/icon_places.hpp"
#include "icon_scene.hpp"

namespace ume {
namespace {

TEST(IconAsset, IsARegularFileOfTheBundlesResources) {
  testing::IconScene scene;
  const auto ume = scene.start();
  const auto app = ume->handle();
  // The resource folder is resources directly under the bundle, where IconScene writes the images.
  EXPECT_EQ(resolve_resource_dir(app).value(), scene.bundle / "resources");
  EXPECT_EQ(main_bundle_app_path(app), scene.bundle);
  EXPECT_EQ(resolve_app_icon_asset(app, "moss").value(), scene.image("moss"));

  std::filesystem::remove(scene.image("cliffs"));
  EXPECT_EQ(resolve_app_icon_asset(app, "cliffs").error(), "app_icon_missing_asset");
  std::filesystem::create_directory(scene.image("cliffs"));
  // A directory with the image's name counts as missing, the same as no entry at all.
  EXPECT_EQ(resolve_app_icon_asset(app, "cliffs").error(), "app_icon_missing_asset");

  std::filesystem::remove(scene.image("rose"));
  std::filesystem::create_symlink(scene.image("moss"), scene.image("rose"));
  // A symlink is accepted, and the path is returned as given, but only while its target exists.
  EXPECT_EQ(resolve_app_icon_asset(app, "rose").value(), scene.image("rose"));
  std::filesystem::remove(scene.image("moss"));
  EXPECT_EQ(resolve_app_icon_asset(app, "rose").error(), "app_icon_missing_asset");
}

TEST(IconAsset, OutsideABundleThereAreNoResources) {
  testing::IconScene scene;
  const struct {
    const char* what;
    std::filesystem::path executable;
  } rows[] = {
      {"a plain folder", scene.folder / "build" / "ume"},
      {"a capitalised extension", scene.folder / "ume.APP" / "bin" / "ume"},
      {"a folder named only .app", scene.folder / ".app" / "bin" / "ume"},
  };
  // The extension must be exactly a lowercase .app, with a name in front of it.
  for (const auto& row : rows) {
    const auto ume = scene.start_from(row.executable);
    EXPECT_EQ(main_bundle_app_path(ume->handle()), std::nullopt) << row.what;
    EXPECT_EQ(resolve_app_icon_asset(ume->handle(), "moss").error(),
              "app_icon_no_resource_dir:the executable " + row.executable.string() +
                  " is not inside an .app folder")
        << row.what;
  }
}

}  // namespace
}  // namespace ume
