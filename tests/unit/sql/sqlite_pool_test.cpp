// The one-connection pool on real SQLite files: values both ways, SQLite's
// errors, closing, fair turns and the acquire time-out.
#include "shell/plugins/sql/sqlite_pool.hpp"

#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "temp_folder.hpp"

namespace shell::plugins::sql {
namespace {

using nlohmann::json;

std::shared_ptr<SqlitePool> open_pool(const std::filesystem::path& file,
                                      const PoolSettings& settings = {}) {
  auto pool = SqlitePool::open(file, settings);
  if (!pool) ADD_FAILURE() << pool.error();
  return pool ? *pool : nullptr;
}

// Runs `use` until `release` counts down, holding the pool's one connection;
// `holding` counts down once it does.
std::thread hold_connection(SqlitePool& pool, std::latch& holding, std::latch& release) {
  return std::thread([&pool, &holding, &release] {
    const util::Status held = pool.with_connection<util::Unit>([&](SqliteConnection&) {
      holding.count_down();
      release.wait();
      return util::ok_status();
    });
    EXPECT_TRUE(held.ok());
  });
}

void wait_for_waiting(const SqlitePool& pool, std::size_t count) {
  while (pool.waiting() != count) std::this_thread::yield();
}

class SqlitePoolTest : public ::testing::Test {
 protected:
  test_fixtures::TempFolder folder;
  std::shared_ptr<SqlitePool> pool = open_pool(folder / "test.sqlite");

  json select(const std::string& query, const json& values = nullptr) {
    auto rows = pool->select(query, values);
    return rows ? *rows : json(rows.error());
  }
  std::string error_of(const std::string& query, const json& values = nullptr) {
    auto ran = pool->execute(query, values);
    return ran ? "<ran>" : ran.error();
  }
};

TEST_F(SqlitePoolTest, BindsValuesAndReadsEachTypeBack) {
  struct Row {
    const char* what;
    json value;
    json read;  // the value selected back
  };
  const Row rows[] = {
      {"null", nullptr, nullptr},
      {"true", true, 1},
      {"false", false, 0},
      {"integer", -42, -42},
      {"largest exact integer", 9007199254740991LL, 9007199254740991LL},
      {"smallest exact integer", -9007199254740991LL, -9007199254740991LL},
      {"integer past exact", 9007199254740992LL, "9007199254740992"},
      {"negative integer past exact", -9007199254740992LL, "-9007199254740992"},
      {"largest 64-bit integer", json(std::uint64_t{9223372036854775807ULL}),
       "9223372036854775807"},
      {"smallest 64-bit integer", json(std::numeric_limits<std::int64_t>::min()),
       "-9223372036854775808"},
      {"real", 2.5, 2.5},
      {"text", "héllo\nworld", "héllo\nworld"},
      {"empty text", "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(select("SELECT ? AS v", json::array({row.value})), json::array({{{"v", row.read}}}))
        << row.what;
  }
}

TEST_F(SqlitePoolTest, ReadsBlobsAsBytesRepairsIllFormedTextAndKeepsTheLastOfARepeatedName) {
  EXPECT_EQ(select("SELECT x'00ff7f' AS b, x'' AS e"),
            json::parse(R"([{"b": [0, 255, 127], "e": []}])"));
  EXPECT_EQ(select("SELECT CAST(x'61ff62' AS TEXT) AS t"), json::parse(R"([{"t": "a\ufffdb"}])"));
  EXPECT_EQ(select("SELECT 1 AS a, 2 AS b, 3 AS a"), json::parse(R"([{"a": 3, "b": 2}])"));
}

TEST_F(SqlitePoolTest, BindsByPositionNumberAndDollarNumber) {
  const json values = json::array({"one", "two"});
  EXPECT_EQ(select("SELECT ? AS a, ? AS b", values), json::parse(R"([{"a": "one", "b": "two"}])"));
  EXPECT_EQ(select("SELECT ?2 AS a, ?1 AS b", values),
            json::parse(R"([{"a": "two", "b": "one"}])"));
  EXPECT_EQ(select("SELECT $2 AS a, $1 AS b, $2 AS c", values),
            json::parse(R"([{"a": "two", "b": "one", "c": "two"}])"));
  EXPECT_EQ(select("SELECT ? AS a, ? AS b", json::array({"only"})),
            json::parse(R"([{"a": "only", "b": null}])"));
}

TEST_F(SqlitePoolTest, RefusesValuesThatDoNotBindNamingTheirIndex) {
  EXPECT_EQ(select("SELECT ?, ?", json::array({1, json::array({2})})),
            "cannot bind the value at index 1: an array is none of null, boolean, number or text");
  EXPECT_EQ(select("SELECT ?", json::array({json::object()})),
            "cannot bind the value at index 0: an object is none of null, boolean, number or text");
  EXPECT_EQ(select("SELECT ?", json::array({json(std::uint64_t{9223372036854775808ULL})})),
            "cannot bind the value at index 0: the integer is larger than a 64-bit signed integer");
  EXPECT_EQ(select("SELECT ?", json::object()), "the values must be an array");
}

TEST_F(SqlitePoolTest, AnswersRowsAffectedAndTheLastInsertedId) {
  const auto created = pool->execute(
      "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t (v) VALUES ('a')", nullptr);
  ASSERT_TRUE(created.ok()) << created.error();
  EXPECT_EQ(created->rows_affected, 1);
  EXPECT_EQ(created->last_insert_id, 1);
  const auto inserted = pool->execute("INSERT INTO t (v) VALUES (?), (?)", json::array({"b", "c"}));
  ASSERT_TRUE(inserted.ok()) << inserted.error();
  EXPECT_EQ(inserted->rows_affected, 2);
  EXPECT_EQ(inserted->last_insert_id, 3);
  // A statement that changes nothing does not repeat the count before it.
  const auto altered = pool->execute("CREATE INDEX t_v ON t (v)", nullptr);
  ASSERT_TRUE(altered.ok()) << altered.error();
  EXPECT_EQ(altered->rows_affected, 0);
  const auto updated = pool->execute("UPDATE t SET v = 'z' WHERE id > 1", nullptr);
  ASSERT_TRUE(updated.ok()) << updated.error();
  EXPECT_EQ(updated->rows_affected, 2);
  EXPECT_EQ(select("SELECT id, v FROM t ORDER BY id"),
            json::parse(R"([{"id": 1, "v": "a"}, {"id": 2, "v": "z"}, {"id": 3, "v": "z"}])"));
}

TEST_F(SqlitePoolTest, AnswersSqliteOwnErrorsWithForeignKeysEnforcedAndExtensionsOff) {
  ASSERT_EQ(error_of("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                     "CREATE TABLE child (parent INTEGER REFERENCES parent (id));"
                     "CREATE TABLE once (v TEXT UNIQUE); INSERT INTO once VALUES ('x')"),
            "<ran>");
  EXPECT_EQ(error_of("SELEC 1"), "near \"SELEC\": syntax error");
  EXPECT_EQ(error_of("INSERT INTO nowhere VALUES (1)"), "no such table: nowhere");
  EXPECT_EQ(error_of("INSERT INTO once VALUES ('x')"), "UNIQUE constraint failed: once.v");
  EXPECT_EQ(error_of("INSERT INTO child VALUES (7)"), "FOREIGN KEY constraint failed");
  EXPECT_EQ(error_of("SELECT load_extension('/nonexistent/extension.so')"), "not authorized");
  EXPECT_EQ(select("SELECT count(*) AS n FROM child"), json::parse(R"([{"n": 0}])"));
}

TEST_F(SqlitePoolTest, RefusesAResultWithoutEndInsteadOfGatheringIt) {
  const std::string endless =
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
      "SELECT x, zeroblob(1024) AS pad FROM c";
  const std::string refusal = "the result passes 64 MiB; ask for fewer rows";
  EXPECT_EQ(select(endless), refusal);
  EXPECT_EQ(error_of(endless), refusal);
  EXPECT_EQ(select("SELECT 1 AS one"), json::parse(R"([{"one": 1}])")) << "it serves on";
}

TEST_F(SqlitePoolTest, RefusesEveryCallOnceClosedAndKeepsTheFile) {
  ASSERT_EQ(error_of("CREATE TABLE t (v); INSERT INTO t VALUES (1)"), "<ran>");
  pool->close();
  pool->close();
  EXPECT_EQ(select("SELECT * FROM t"), kPoolClosedError);
  EXPECT_EQ(error_of("INSERT INTO t VALUES (2)"), kPoolClosedError);
  pool = open_pool(folder / "test.sqlite");
  EXPECT_EQ(select("SELECT v FROM t"), json::parse(R"([{"v": 1}])"));
}

TEST_F(SqlitePoolTest, FailsToOpenWithSqliteOwnTextWhenTheFileCannotBeOpened) {
  const auto opened = SqlitePool::open(folder / "missing-folder/test.sqlite");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "unable to open database file");
}

TEST_F(SqlitePoolTest, ServesWaitingCallersInTheOrderTheyAsked) {
  std::latch holding(1);
  std::latch release(1);
  std::thread holder = hold_connection(*pool, holding, release);
  holding.wait();
  std::mutex order_mutex;
  std::vector<int> order;
  std::vector<std::thread> callers;
  for (int caller = 0; caller < 5; ++caller) {
    callers.emplace_back([&, caller] {
      const util::Status served = pool->with_connection<util::Unit>([&](SqliteConnection&) {
        std::lock_guard lock(order_mutex);
        order.push_back(caller);
        return util::ok_status();
      });
      EXPECT_TRUE(served.ok());
    });
    wait_for_waiting(*pool, static_cast<std::size_t>(caller) + 1);
  }
  release.count_down();
  holder.join();
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(SqlitePool, GivesUpAfterTheAcquireTimeOutWithoutRunningTheStatement) {
  test_fixtures::TempFolder folder;
  auto pool =
      open_pool(folder / "test.sqlite", {.acquire_timeout = std::chrono::milliseconds(250)});
  ASSERT_TRUE(pool->execute("CREATE TABLE t (v)", nullptr).ok());
  std::latch holding(1);
  std::latch release(1);
  std::thread holder = hold_connection(*pool, holding, release);
  holding.wait();
  const auto late = pool->execute("INSERT INTO t VALUES (1)", nullptr);
  EXPECT_EQ(pool->waiting(), 0u);
  release.count_down();
  holder.join();
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), kPoolTimedOutError);
  EXPECT_EQ(*pool->select("SELECT count(*) AS n FROM t", nullptr), json::parse(R"([{"n": 0}])"));
}

TEST(SqlitePool, CloseRefusesTheWaitingCallersAndWaitsForTheRunningOne) {
  test_fixtures::TempFolder folder;
  auto pool = open_pool(folder / "test.sqlite");
  std::latch holding(1);
  std::latch release(1);
  std::thread holder = hold_connection(*pool, holding, release);
  holding.wait();
  std::thread waiter([&] {
    const auto refused = pool->select("SELECT 1", nullptr);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), kPoolClosedError);
  });
  wait_for_waiting(*pool, 1);
  std::thread closer([&] { pool->close(); });
  waiter.join();
  release.count_down();
  closer.join();
  holder.join();
  EXPECT_EQ(pool->select("SELECT 1", nullptr).error(), kPoolClosedError);
}

}  // namespace
}  // namespace shell::plugins::sql
