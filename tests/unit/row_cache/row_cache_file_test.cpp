/*
 * Checks row_cache_file, which turns a text of the form sqlite:<name>.sqlite into a file path
 * inside the data directory. Each table case either yields data/<name>.sqlite with the directory
 * created, or is refused with kInvalidRowCacheText and leaves the disk untouched. The remaining
 * tests fix the order of failures: a data directory error wins over a malformed text. They also
 * check that the system's own message comes back when the directory cannot be made.
 */
#include "row_cache/row_cache_file.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "row_cache/database_text.hpp"
#include "temp_folder.hpp"

namespace ume {
namespace {

namespace fs = std::filesystem;

struct Text {
  const char* what;
  std::string db;
  std::optional<std::string> file;  // nullopt: refused
};

// Lets gtest name a parameterised case by its description instead of dumping its raw bytes.
void PrintTo(const Text& t, std::ostream* os) { *os << t.what; }

// Accepted names use only ASCII letters, digits, underscore and hyphen, with one ".sqlite" suffix.
// The length cases keep SQLite's journal file under 255 bytes: 240 n's plus ".sqlite" make 247
// bytes, and "-journal" adds 8 for exactly 255, so 241 n's would give 256. The NUL case is built
// with an explicit length of 17 so the embedded NUL stays inside the string.
const Text kTexts[] = {
    {"the shortest: one character", "sqlite:a.sqlite", "a.sqlite"},
    {"letters, digits, _ and -", "sqlite:Row_cache-2.sqlite", "Row_cache-2.sqlite"},
    {"prefix and suffix alone", "sqlite:.sqlite", std::nullopt},
    {"prefix in capitals", "SQLITE:a.sqlite", std::nullopt},
    {"suffix in capitals", "sqlite:a.SQLITE", std::nullopt},
    {"a full stop", "sqlite:a.b.sqlite", std::nullopt},
    {"the suffix twice", "sqlite:a.sqlite.sqlite", std::nullopt},
    {"a slash", "sqlite:../a.sqlite", std::nullopt},
    {"a backslash", "sqlite:a\\b.sqlite", std::nullopt},
    {"a blank", "sqlite:a b.sqlite", std::nullopt},
    {"a non-ASCII letter", "sqlite:caf\xC3\xA9.sqlite", std::nullopt},
    {"a NUL", std::string("sqlite:a\0b.sqlite", 17), std::nullopt},
    {"no prefix", "a.sqlite", std::nullopt},
    {"no suffix", "sqlite:a", std::nullopt},
    {"prefix overlapping suffix", "sqlite:sqlite", std::nullopt},
    {"empty", "", std::nullopt},
    {"the longest name whose journal file can exist: 240 bytes",
     "sqlite:" + std::string(240, 'n') + ".sqlite", std::string(240, 'n') + ".sqlite"},
    {"a name whose journal file name would pass 255 bytes",
     "sqlite:" + std::string(241, 'n') + ".sqlite", std::nullopt},
    {"a name whose own file name would pass 255 bytes",
     "sqlite:" + std::string(249, 'n') + ".sqlite", std::nullopt},
};

class RowCacheText : public ::testing::TestWithParam<Text> {};

TEST_P(RowCacheText, NamesItsFileOrIsRefusedCreatingNothing) {
  const Text& t = GetParam();
  const test_fixtures::TempFolder scratch;
  // The data directory does not exist yet, so an accepted text must create it and a refused one
  // must leave scratch/data absent.
  const fs::path data = scratch / "data/test.site.desktop";

  // The data directory is passed as a callback returning a Result, which lets the other tests make
  // it fail.
  auto file = row_cache_file([&]() -> util::Result<fs::path> { return data; }, t.db);

  if (t.file) {
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(*file, data / *t.file);
    EXPECT_TRUE(fs::is_directory(data));
  } else {
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error(), kInvalidRowCacheText);
    // A refusal must happen before any directory is created.
    EXPECT_FALSE(fs::exists(scratch / "data")) << "nothing created";
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, RowCacheText, ::testing::ValuesIn(kTexts));

TEST(RowCacheFile, AnUnknownDataDirectoryComesFirstEvenForAMalformedText) {
  const DataDirectory unknown = []() -> util::Result<fs::path> {
    return util::Error{"unknown path"};
  };
  // Even "not a row cache", which would be refused on its own, reports the directory's error, so
  // the directory is resolved before the text is checked.
  for (const std::string db : {"sqlite:a.sqlite", "not a row cache"}) {
    auto file = row_cache_file(unknown, db);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error(), "unknown path") << db;
  }
}

TEST(RowCacheFile, AFolderThatCannotBeMadeAnswersTheSystemsText) {
  const test_fixtures::TempFolder scratch;
  // A plain file named data blocks creating the folder beneath it, which fails with ENOTDIR. The
  // expected text is the system's message for that code.
  std::ofstream(scratch / "data") << "a file where a folder belongs";
  auto file = row_cache_file(
      [&]() -> util::Result<fs::path> { return scratch / "data" / "test.site.desktop"; },
      "sqlite:a.sqlite");
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error(), std::make_error_code(std::errc::not_a_directory).message());
}

}  // namespace
}  // namespace ume
