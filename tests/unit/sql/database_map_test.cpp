// The map of open databases: opening again, closing, keys with no database,
// and a busy database holding up no other.
#include "shell/plugins/sql/database_map.hpp"

#include <gtest/gtest.h>

#include "pool_calls.hpp"
#include "temp_folder.hpp"

namespace shell::plugins::sql {
namespace {

using nlohmann::json;
using testing::Holder;
using testing::Outcome;
using testing::select;

// The key names the database in the map. The file it opens is passed to open() separately, so the
// key and the file name need not match.
const std::string kKey = "sqlite:test.sqlite";

class DatabaseMapTest : public ::testing::Test {
 protected:
  test_fixtures::TempFolder folder;
  DatabaseMap map;

  // Each helper hands the map a completion made by Outcome and blocks in get(). get() returns "<no
  // outcome>" if the completion never runs within kGuard.
  std::string open(const std::string& key, const std::string& name = "test.sqlite") {
    Outcome opened;
    map.open(key, folder / name, opened.done());
    return opened.get();
  }
  std::string close(const std::string& key) {
    Outcome closed;
    map.close(key, closed.done());
    return closed.get();
  }
  std::string run(const std::string& key, const std::string& query) {
    Outcome outcome;
    // The query runs inside a Call on the key's connection. A refusal comes back as "refused: "
    // followed by the error.
    map.run(key, outcome.call([query](SqliteConnection& c) { return select(c, query); }));
    return outcome.get();
  }
};

TEST_F(DatabaseMapTest, NamesTheKeyWhenNoDatabaseIsLoadedUnderIt) {
  EXPECT_EQ(run(kKey, "SELECT 1"), "refused: database sqlite:test.sqlite is not loaded");
  EXPECT_EQ(close(kKey), "refused: database sqlite:test.sqlite is not loaded");
}

TEST_F(DatabaseMapTest, OpeningAgainKeepsTheRows) {
  ASSERT_EQ(open(kKey), "done");
  ASSERT_EQ(run(kKey, "CREATE TABLE t (v); INSERT INTO t VALUES ('kept')"), "[]");
  // Opening a key that is already open answers "done" and keeps the table written through it.
  ASSERT_EQ(open(kKey), "done");
  EXPECT_EQ(run(kKey, "SELECT v FROM t"), R"([{"v":"kept"}])");
}

TEST_F(DatabaseMapTest, CloseLeavesTheKeyFailingUntilTheNextOpen) {
  ASSERT_EQ(open(kKey), "done");
  ASSERT_EQ(open("sqlite:other.sqlite", "other.sqlite"), "done");
  ASSERT_EQ(run(kKey, "CREATE TABLE t (v); INSERT INTO t VALUES (1)"), "[]");
  ASSERT_EQ(close(kKey), "done");
  // After close, the key still refuses, but with the pool-closed error rather than "not loaded". A
  // second close of the same key answers "done".
  EXPECT_EQ(run(kKey, "SELECT v FROM t"), std::string("refused: ") + kPoolClosedError);
  EXPECT_EQ(close(kKey), "done");
  // Closing kKey leaves the other key's database serving.
  EXPECT_EQ(run("sqlite:other.sqlite", "SELECT 1 AS one"), R"([{"one":1}])");
  ASSERT_EQ(open(kKey), "done");
  EXPECT_EQ(run(kKey, "SELECT v FROM t"), R"([{"v":1}])");
}

TEST_F(DatabaseMapTest, AFailedOpenLeavesTheKeyWithNoDatabase) {
  ASSERT_EQ(open(kKey), "done");
  // The failed open replaces the earlier database under the key, so afterwards the key has none.
  EXPECT_EQ(open(kKey, "missing-folder/test.sqlite"), "refused: unable to open database file");
  EXPECT_EQ(run(kKey, "SELECT 1"), "refused: database sqlite:test.sqlite is not loaded");
}

// Calls on a database wait behind its long call; an opening and the calls
// on another database do not.
TEST_F(DatabaseMapTest, ALongCallHoldsUpOnlyItsOwnDatabase) {
  ASSERT_EQ(open(kKey), "done");
  Outcome queued;
  {
    // The constructor returns only once its call holds kKey's connection. It releases the
    // connection at the end of the block, so `queued` cannot run before then.
    Holder holder([&](SqlitePool::Call call) { map.run(kKey, std::move(call)); });
    map.run(kKey, queued.call([](SqliteConnection& c) { return select(c, "SELECT 1 AS one"); }));
    EXPECT_EQ(open("sqlite:other.sqlite", "other.sqlite"), "done");
    EXPECT_EQ(run("sqlite:other.sqlite", "SELECT 2 AS two"), R"([{"two":2}])");
    EXPECT_FALSE(queued.came());
  }
  // Once the Holder is gone, the queued call runs and answers.
  EXPECT_EQ(queued.get(), R"([{"one":1}])");
}

}  // namespace
}  // namespace shell::plugins::sql
