#pragma once
// ume on the headless backend running from a bundle in a scratch folder:
// "ume.app/bin/ume" with the ten icon images in "resources/app-icons", each
// known to the backend as a picture of its own, and the application data
// directory "data" beside the bundle.

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app_icon/app_icon_names.hpp"
#include "lib/harness.hpp"
#include "temp_folder.hpp"

namespace ume::testing {

// A picture told apart by its one pixel.
inline shell::Image picture(std::uint8_t shade) { return {1, 1, {shade, shade, shade, 0xff}}; }

inline void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct IconScene {
  test_fixtures::TempFolder folder;
  std::filesystem::path bundle = folder / "ume.app";
  std::filesystem::path data = folder / "data";
  std::filesystem::path choice = data / "app-icon";
  std::filesystem::path executable = bundle / "bin" / "ume";
  std::set<std::string_view> corrupt;

  IconScene() {
    for (std::size_t i = 0; i < kAppIconNames.size(); ++i) {
      write_bytes(image(kAppIconNames[i]), "png of " + std::string(kAppIconNames[i]));
    }
  }

  std::filesystem::path image(std::string_view name) const {
    return bundle / "resources" / "app-icons" / (std::string(name) + ".png");
  }
  shell::Image picture_of(std::string_view name) const {
    for (std::size_t i = 0; i < kAppIconNames.size(); ++i) {
      if (kAppIconNames[i] == name) return picture(static_cast<std::uint8_t>(10 * (i + 1)));
    }
    return {};
  }

  // ume with `steps`, its setup run, running as `running_from`. The images of
  // `corrupt` names are files but no pictures to the backend.
  std::unique_ptr<HeadlessUme> start(SetupSteps steps = {}) const {
    return start_from(executable, std::move(steps));
  }
  std::unique_ptr<HeadlessUme> start_from(const std::filesystem::path& running_from,
                                          SetupSteps steps = {}) const {
    auto ume = std::make_unique<HeadlessUme>(
        std::move(steps), shell::Monitor{"screen", {0, 0, 1440, 900}, {0, 0, 1440, 900}, 1},
        [this](shell::headless::HeadlessPlatform& platform) {
          for (const std::string_view name : kAppIconNames) {
            if (corrupt.contains(name)) continue;
            platform.add_file(image(name).string(), picture_of(name));
          }
        },
        nullptr,
        [running_from](shell::plugins::updater::UpdaterEnvironment& updater) {
          updater.executable = running_from.string();
        },
        [data = data] { return util::Result<std::filesystem::path>(data); });
    EXPECT_EQ(ume->app->run(), 0);
    return ume;
  }
};

}  // namespace ume::testing
