// The map of open databases: reopening, closing, and statements waiting while
// a reopen holds the lock.
#include "shell/plugins/sql/database_map.hpp"

#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "temp_folder.hpp"

namespace shell::plugins::sql {
namespace {

using nlohmann::json;

const std::string kKey = "sqlite:test.sqlite";

class DatabaseMapTest : public ::testing::Test {
 protected:
  test_fixtures::TempFolder folder;
  DatabaseMap map;

  DatabaseMap::PoolOpener opener(const std::string& name = "test.sqlite") {
    return [file = folder / name] { return SqlitePool::open(file); };
  }
  // Opens the test file and keeps the pool in `into` as well.
  DatabaseMap::PoolOpener kept_in(std::shared_ptr<SqlitePool>& into) {
    return [this, &into]() -> util::Result<std::shared_ptr<SqlitePool>> {
      auto opened = SqlitePool::open(folder / "test.sqlite");
      if (opened) into = *opened;
      return opened;
    };
  }
  // The pool under `key` as the map hands it out, or nullptr.
  SqlitePool* pool_under(const std::string& key) {
    auto found = map.with_pool<SqlitePool*>(key, [](SqlitePool& pool) { return &pool; });
    return found ? *found : nullptr;
  }
  util::Result<json> select(const std::string& key, const std::string& query) {
    return map.with_pool<json>(key, [&](SqlitePool& pool) { return pool.select(query, nullptr); });
  }
  util::Status execute(const std::string& key, const std::string& query) {
    return map.with_pool<util::Unit>(key, [&](SqlitePool& pool) -> util::Status {
      const auto ran = pool.execute(query, nullptr);
      if (!ran) return util::Error{ran.error()};
      return util::ok_status();
    });
  }
};

TEST_F(DatabaseMapTest, NamesTheKeyWhenNoDatabaseIsLoadedUnderIt) {
  EXPECT_EQ(select(kKey, "SELECT 1").error(), "database sqlite:test.sqlite is not loaded");
  EXPECT_EQ(map.close(kKey).error(), "database sqlite:test.sqlite is not loaded");
}

TEST_F(DatabaseMapTest, ReopenReplacesThePoolAndKeepsTheRows) {
  std::shared_ptr<SqlitePool> first;
  std::shared_ptr<SqlitePool> second;
  ASSERT_TRUE(map.reopen(kKey, kept_in(first)).ok());
  ASSERT_TRUE(execute(kKey, "CREATE TABLE t (v); INSERT INTO t VALUES ('kept')").ok());
  ASSERT_TRUE(map.reopen(kKey, kept_in(second)).ok());
  EXPECT_EQ(pool_under(kKey), second.get());
  EXPECT_EQ(first->select("SELECT 1", nullptr).error(), kPoolClosedError);
  EXPECT_EQ(*select(kKey, "SELECT v FROM t"), json::parse(R"([{"v": "kept"}])"));
}

TEST_F(DatabaseMapTest, CloseLeavesTheKeyFailingUntilTheNextReopen) {
  ASSERT_TRUE(map.reopen(kKey, opener()).ok());
  ASSERT_TRUE(map.reopen("sqlite:other.sqlite", opener("other.sqlite")).ok());
  ASSERT_TRUE(execute(kKey, "CREATE TABLE t (v); INSERT INTO t VALUES (1)").ok());
  ASSERT_TRUE(map.close(kKey).ok());
  EXPECT_EQ(select(kKey, "SELECT v FROM t").error(), kPoolClosedError);
  EXPECT_TRUE(map.close(kKey).ok());
  EXPECT_TRUE(select("sqlite:other.sqlite", "SELECT 1").ok());
  ASSERT_TRUE(map.reopen(kKey, opener()).ok());
  EXPECT_EQ(*select(kKey, "SELECT v FROM t"), json::parse(R"([{"v": 1}])"));
}

TEST_F(DatabaseMapTest, AFailedReopenClosesTheOldPoolAndLeavesTheKeyUnregistered) {
  std::shared_ptr<SqlitePool> old_pool;
  ASSERT_TRUE(map.reopen(kKey, kept_in(old_pool)).ok());

  const util::Status failed = map.reopen(kKey, opener("missing-folder/test.sqlite"));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "unable to open database file");
  EXPECT_EQ(select(kKey, "SELECT 1").error(), "database sqlite:test.sqlite is not loaded");
  EXPECT_EQ(old_pool->select("SELECT 1", nullptr).error(), kPoolClosedError);
}

TEST_F(DatabaseMapTest, StatementsWaitWhileAReopenHoldsTheLock) {
  ASSERT_TRUE(map.reopen(kKey, opener()).ok());
  std::mutex events_mutex;
  std::vector<std::string> events;
  const auto record = [&](std::string event) {
    std::lock_guard lock(events_mutex);
    events.push_back(std::move(event));
  };
  std::latch opening(1);
  std::latch finish_opening(1);
  std::thread reopener([&] {
    const util::Status reopened = map.reopen(kKey, [&] {
      opening.count_down();
      finish_opening.wait();
      record("reopened");
      return SqlitePool::open(folder / "test.sqlite");
    });
    EXPECT_TRUE(reopened.ok());
  });
  opening.wait();
  std::latch asking(1);
  std::thread statement([&] {
    asking.count_down();
    const auto answered = select(kKey, "SELECT 'new pool' AS v");
    record(answered ? answered->dump() : answered.error());
  });
  // Left to run on its own, the statement would answer "not loaded" before
  // the reopen ends; held off by the lock, it finds the new pool.
  asking.wait();
  finish_opening.count_down();
  reopener.join();
  statement.join();
  EXPECT_EQ(events, (std::vector<std::string>{"reopened", R"([{"v":"new pool"}])"}));
}

}  // namespace
}  // namespace shell::plugins::sql
