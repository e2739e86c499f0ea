/*
 * Covers the saved icon choice: the fixed name table, reading a name from the choice file with
 * white space trimmed, and writing or removing that file. It also checks the error text when a
 * path component is a file and where the file sits in the application data directory. Reading must
 * leave the file's bytes alone, and a write replaces the whole content without leaving a second
 * file beside it.
 */
#include "app_icon/saved_choice.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app_icon/app_icon_names.hpp"
#include "icon_scene.hpp"

namespace ume {
namespace {

using testing::read_bytes;
using testing::write_bytes;

// Matching is exact: a different case, surrounding spaces, a prefix, a longer word and a trailing
// newline all fail.
TEST(AppIconNames, AreTheTenNamesByteForByte) {
  EXPECT_EQ(kAppIconNames.front(), "primary");
  EXPECT_EQ(kAppIconNames.back(), "village");
  for (const char* name : {"primary", "violet", "rose", "moss", "stones", "giant", "airship",
                           "cliffs", "arcane", "village"}) {
    EXPECT_TRUE(is_app_icon_name(name)) << name;
  }
  for (const char* text : {"Rose", " rose", "rose ", "", "ros", "roses", "ROSE", "rose\n"}) {
    EXPECT_FALSE(is_app_icon_name(text)) << "[" << text << "]";
  }
}

// Unicode white space such as U+3000, U+00A0 and U+2029 is trimmed along with ASCII. A byte-order
// mark, invalid UTF-8, two words or a word outside the table all read as no choice.
TEST(SavedChoice, ReadsOneNameWithWhiteSpaceAroundIt) {
  const struct {
    const char* what;
    std::string content;
    std::optional<std::string> read;
  } rows[] = {
      {"exact", "moss", "moss"},
      {"newline", "moss\n", "moss"},
      {"spaces and tabs", " \t moss\t\r\n ", "moss"},
      {"ideographic and no-break spaces", "\u3000moss\u00a0\u2029", "moss"},
      {"two names", "rose\nmoss", std::nullopt},
      {"space inside", "mo ss", std::nullopt},
      {"empty", "", std::nullopt},
      {"only white space", " \n\t\u3000", std::nullopt},
      {"invalid UTF-8", "moss\xff", std::nullopt},
      {"byte-order mark", "\xef\xbb\xbfmoss", std::nullopt},
      {"capitalised", "Primary", std::nullopt},
      {"no icon name", "default", std::nullopt},
  };
  for (const auto& row : rows) {
    test_fixtures::TempFolder folder;
    write_bytes(folder / "app-icon", row.content);
    EXPECT_EQ(read_icon_choice_file(folder / "app-icon"), row.read) << row.what;
    // Reading must leave the file's bytes exactly as written.
    EXPECT_EQ(read_bytes(folder / "app-icon"), row.content) << row.what << ": changed by reading";
  }
}

// Both a missing path and a directory read as no choice.
TEST(SavedChoice, ReadsNothingFromWhatIsNoFile) {
  test_fixtures::TempFolder folder;
  EXPECT_EQ(read_icon_choice_file(folder / "app-icon"), std::nullopt);
  std::filesystem::create_directory(folder / "app-icon");
  EXPECT_EQ(read_icon_choice_file(folder / "app-icon"), std::nullopt);
}

// The new file gets 0666 and each created folder 0777, both less the process umask; with a umask
// of 022 that is 0644 and 0755.
TEST(SavedChoice, WritesExactlyTheNameCreatingItsFolders) {
  test_fixtures::TempFolder folder;
  const auto file = folder / "not" / "yet" / "app-icon";
  ASSERT_TRUE(write_icon_choice_file(file, "violet").ok());
  EXPECT_EQ(read_bytes(file), "violet");
  // The umask can be read only by setting it, so it is set to 0 and restored at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0777 & ~mask);
}

// Writing rose over village must truncate, leaving rose rather than rose followed by the rest of
// village. After a second write the folder holds one entry, so no temporary file is left behind.
TEST(SavedChoice, AShorterNameReplacesALongerOneWholeAndLeavesNoTemporaryFile) {
  test_fixtures::TempFolder folder;
  write_bytes(folder / "app-icon", "village");
  ASSERT_TRUE(write_icon_choice_file(folder / "app-icon", "rose").ok());
  EXPECT_EQ(read_bytes(folder / "app-icon"), "rose");
  ASSERT_TRUE(write_icon_choice_file(folder / "app-icon", "rose").ok());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Removing succeeds even when the file, or its folder, does not exist.
TEST(SavedChoice, TheDefaultIconRemovesTheFileWhetherOrNotItIsThere) {
  test_fixtures::TempFolder folder;
  write_bytes(folder / "app-icon", "moss");
  ASSERT_TRUE(write_icon_choice_file(folder / "app-icon", std::nullopt).ok());
  EXPECT_FALSE(std::filesystem::exists(folder / "app-icon"));
  EXPECT_TRUE(write_icon_choice_file(folder / "app-icon", std::nullopt).ok());
  EXPECT_TRUE(write_icon_choice_file(folder / "missing" / "app-icon", std::nullopt).ok());
}

// A direct child of the file and a deeper path both fail with the same system text, for saving and
// for removing alike, and the file standing where the folder should be keeps its content.
TEST(SavedChoice, AFileWhereAFolderShouldBeFailsWithTheSystemsText) {
  test_fixtures::TempFolder folder;
  write_bytes(folder / "data", "a file");
  const std::string not_a_folder = "app_icon_save_failed:Not a directory (os error 20)";
  for (const auto& file : {folder / "data" / "app-icon", folder / "data" / "deeper" / "app-icon"}) {
    const util::Status saved = write_icon_choice_file(file, "moss");
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), not_a_folder) << file;
    const util::Status removed = write_icon_choice_file(file, std::nullopt);
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error(), not_a_folder) << file;
  }
  EXPECT_EQ(read_bytes(folder / "data"), "a file");
}

// The choice file is app-icon in the data folder the scene gives ume. A HeadlessUme built without
// arguments has no data directory, so the path and the save both fail with app_icon_no_config_dir,
// and reading gives no choice.
TEST(SavedChoice, LivesInTheApplicationDataDirectory) {
  testing::IconScene scene;
  const auto ume = scene.start();
  EXPECT_EQ(app_icon_config_path(ume->handle()).value(), scene.choice);
  ASSERT_TRUE(save_app_icon_choice(ume->handle(), "giant").ok());
  EXPECT_EQ(read_bytes(scene.choice), "giant");
  EXPECT_EQ(read_saved_app_icon(ume->handle()), "giant");

  testing::HeadlessUme homeless;  // its data directory is "unknown path"
  EXPECT_EQ(app_icon_config_path(homeless.handle()).error(), "app_icon_no_config_dir:unknown path");
  EXPECT_EQ(save_app_icon_choice(homeless.handle(), "giant").error(),
            "app_icon_no_config_dir:unknown path");
  EXPECT_EQ(read_saved_app_icon(homeless.handle()), std::nullopt);
}

}  // namespace
}  // namespace ume
