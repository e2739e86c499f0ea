/*
 * Checks how app_data_dir picks the application's data folder from XDG_DATA_HOME and HOME. An
 * absolute XDG_DATA_HOME is used directly, while an empty or relative one falls back to
 * HOME/.local/share. When neither is usable, the result is the error "unknown path". The second
 * test reads the real process environment through data_dir_sources_from_process.
 */
#include "config/app_data_dir.hpp"

#include <gtest/gtest.h>

namespace ume {
namespace {

TEST(AppDataDir, FollowsXdgDataHomeThenHome) {
  struct Row {
    std::optional<std::string> xdg_data_home;
    std::optional<std::string> home;
    const char* expected;  // the folder, or the error
  };
  const Row rows[] = {
      {"/data", "/home/u", "/data/test.site.desktop"},
      {std::nullopt, "/home/u", "/home/u/.local/share/test.site.desktop"},
      {"", "/home/u", "/home/u/.local/share/test.site.desktop"},
      {"relative/dir", "/home/u", "/home/u/.local/share/test.site.desktop"},
      {"/data", std::nullopt, "/data/test.site.desktop"},
      {std::nullopt, std::nullopt, "unknown path"},
      {std::nullopt, "", "unknown path"},
  };
  for (const Row& row : rows) {
    const auto folder = app_data_dir("test.site.desktop", {row.xdg_data_home, row.home});
    // One column holds the path on success and the error text on failure.
    EXPECT_EQ(folder.ok() ? folder->string() : folder.error(), row.expected);
  }
}

TEST(AppDataDir, ReadsTheProcessEnvironment) {
  setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
  const auto folder = app_data_dir("test.site.desktop", data_dir_sources_from_process());
  // Unset before asserting, so a failed assertion cannot leave the variable set for later tests.
  unsetenv("XDG_DATA_HOME");
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(folder->string(), "/tmp/xdg-test/test.site.desktop");
}

}  // namespace
}  // namespace ume
