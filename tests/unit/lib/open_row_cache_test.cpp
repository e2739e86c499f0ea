/*
 * Checks the page command that opens a SQLite file by its "sqlite:" text inside the application
 * data directory and registers it with the sql plugin. Each test gets a fresh headless ume whose
 * data directory is a scratch folder, and makes calls from the site's origin on "main". Replies
 * carry an HTTP-like status and a JSON body. Later "plugin:sql|..." calls only work on a text that
 * an open registered.
 */
#include "row_cache/open_row_cache.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "harness.hpp"
#include "temp_folder.hpp"

namespace ume {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessUme;
using testing::kSite;

// ume with its application data directory in a scratch folder of its own.
class RowCache : public ::testing::Test {
 protected:
  // The last argument makes ume's data directory lookup return data_; data_ is declared before
  // ume_, so it is set before this lambda can run.
  RowCache()
      : ume_({}, shell::Monitor{"screen", {0, 0, 1440, 900}, {0, 25, 1440, 875}, 1}, nullptr,
             nullptr, nullptr, [this] { return util::Result<fs::path>(data_); }) {
    EXPECT_EQ(ume_.app->run(), 0);
  }
  // Ends the application before the members go, so ume_ stops before the scratch folder is
  // removed.
  ~RowCache() override { ume_.handle().exit(0); }

  shell::headless::Reply open(const std::string& db) {
    // The reply's body holds the JSON answer, e.g. the opened text quoted as a JSON string.
    return ume_.call_answered_later("main", "open_row_cache", kSite, {{"db", db}});
  }
  shell::headless::Reply sql(const std::string& command, const std::string& db,
                             const std::string& query) {
    return ume_.call_answered_later("main", "plugin:sql|" + command, kSite,
                                    {{"db", db}, {"query", query}});
  }

  test_fixtures::TempFolder scratch_;
  // Declared before ume_ on purpose: members initialise in declaration order and are destroyed in
  // reverse, so the folder outlives the application.
  fs::path data_ = scratch_ / "data/test.site.desktop";
  HeadlessUme ume_;
};

TEST_F(RowCache, CreatesTheFileAndServesThePagesStatements) {
  const auto opened = open("sqlite:a.sqlite");
  EXPECT_EQ(opened.status, 200);
  EXPECT_EQ(opened.body, "\"sqlite:a.sqlite\"");
  // The file is created directly under the data directory, named by the text after "sqlite:".
  EXPECT_TRUE(fs::is_regular_file(data_ / "a.sqlite"));

  EXPECT_EQ(sql("execute", "sqlite:a.sqlite", "CREATE TABLE t (x TEXT)").status, 200);
  EXPECT_EQ(sql("execute", "sqlite:a.sqlite", "INSERT INTO t VALUES ('kept')").body, "[1,1]");
  EXPECT_EQ(sql("select", "sqlite:a.sqlite", "SELECT x FROM t").body, R"([{"x":"kept"}])");
}

TEST_F(RowCache, OpeningAgainKeepsTheRowsOfTheFile) {
  ASSERT_EQ(open("sqlite:a.sqlite").status, 200);
  ASSERT_EQ(
      sql("execute", "sqlite:a.sqlite", "CREATE TABLE t (x); INSERT INTO t VALUES (1)").status,
      200);
  // Reopening the same text must not truncate or replace the existing file.
  ASSERT_EQ(open("sqlite:a.sqlite").status, 200);
  EXPECT_EQ(sql("select", "sqlite:a.sqlite", "SELECT x FROM t").body, R"([{"x":1}])");
}

TEST_F(RowCache, EveryConnectionEnforcesForeignKeys) {
  ASSERT_EQ(open("sqlite:fk.sqlite").status, 200);
  ASSERT_EQ(sql("execute", "sqlite:fk.sqlite",
                "CREATE TABLE p (id INTEGER PRIMARY KEY);"
                "CREATE TABLE c (p INTEGER REFERENCES p(id))")
                .status,
            200);
  // Foreign keys are enforced on the connection, so a child row pointing at a missing parent is
  // refused with SQLite's own message.
  const auto refused = sql("execute", "sqlite:fk.sqlite", "INSERT INTO c VALUES (7)");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body, "\"FOREIGN KEY constraint failed\"");
}

TEST_F(RowCache, TheLongestNameWritesAndALongerOneIsRefused) {
  // The file name is 240 + 7 = 247 characters and its journal, with "-journal" appended, 255; one
  // more 'n' makes the journal 256 and the text is refused.
  const std::string longest = "sqlite:" + std::string(240, 'n') + ".sqlite";
  ASSERT_EQ(open(longest).status, 200);
  // A write needs the journal beside the file.
  EXPECT_EQ(sql("execute", longest, "CREATE TABLE t (x); INSERT INTO t VALUES (1)").body, "[1,1]");
  const auto refused = open("sqlite:" + std::string(241, 'n') + ".sqlite");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body, "\"row_cache_invalid_url\"");
}

TEST_F(RowCache, AFailedReopenLeavesTheTextUnregistered) {
  ASSERT_EQ(open("sqlite:a.sqlite").status, 200);
  // A folder where the database file was: SQLite cannot open it.
  fs::remove(data_ / "a.sqlite");
  fs::create_directory(data_ / "a.sqlite");
  // The open fails with SQLite's message, so the status 400 comes from the database rather than
  // from checking the text.
  const auto failed = open("sqlite:a.sqlite");
  EXPECT_EQ(failed.status, 400);
  EXPECT_NE(failed.body.find("unable to open database file"), std::string::npos) << failed.body;
  // A select on the text that failed to reopen is refused, and its message names that text: the
  // text was left unregistered.
  const auto orphan = sql("select", "sqlite:a.sqlite", "SELECT 1");
  EXPECT_EQ(orphan.status, 400);
  EXPECT_NE(orphan.body.find("sqlite:a.sqlite"), std::string::npos) << orphan.body;
}

TEST_F(RowCache, ARefusedTextChangesNothing) {
  ASSERT_EQ(open("sqlite:keep.sqlite").status, 200);
  ASSERT_EQ(sql("execute", "sqlite:keep.sqlite", "CREATE TABLE t (x)").status, 200);
  // Refused forms: an empty file name, a path leaving the data directory, and an upper-case
  // scheme.
  for (const std::string db : {"sqlite:.sqlite", "sqlite:../keep.sqlite", "SQLITE:keep.sqlite"}) {
    const auto refused = open(db);
    EXPECT_EQ(refused.status, 400) << db;
    EXPECT_EQ(refused.body, "\"row_cache_invalid_url\"") << db;
    // The plugin's own "load" follows the same rule.
    const auto loaded = ume_.call_answered_later("main", "plugin:sql|load", kSite, {{"db", db}});
    EXPECT_EQ(loaded.body, "\"row_cache_invalid_url\"") << db;
  }
  // The earlier table is still there and empty, and only keep.sqlite is in the directory: no
  // refused text created a file.
  EXPECT_EQ(sql("select", "sqlite:keep.sqlite", "SELECT count(*) AS n FROM t").body,
            R"([{"n":0}])");
  EXPECT_EQ(std::distance(fs::directory_iterator(data_), fs::directory_iterator()), 1);
}

TEST(RowCacheWithoutHome, AnswersUnknownPathEvenForAMalformedText) {
  HeadlessUme ume;  // its data directory is "unknown path"
  ASSERT_EQ(ume.app->run(), 0);
  // The missing data directory is reported before the text is checked, so even "nonsense" gets
  // "unknown path".
  for (const std::string db : {"sqlite:a.sqlite", "nonsense"}) {
    const auto answer = ume.call_answered_later("main", "open_row_cache", kSite, {{"db", db}});
    EXPECT_EQ(answer.status, 400) << db;
    EXPECT_EQ(answer.body, "\"unknown path\"") << db;
  }
  ume.handle().exit(0);
}

}  // namespace
}  // namespace ume
