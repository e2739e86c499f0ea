// The one-connection pool on real SQLite files: calls in the order they came
// on the pool's own thread, opening, closing, the acquire time-out, and the
// pool's end.
#include "shell/plugins/sql/sqlite_pool.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <latch>
#include <thread>
#include <vector>

#include "pool_calls.hpp"
#include "temp_folder.hpp"

namespace shell::plugins::sql {
namespace {

using nlohmann::json;
using testing::execute;
using testing::Holder;
using testing::Outcome;
using testing::select;

// The reason a pool built with this text gives, after "refused: ", for a call made while no
// database is open; the failed-open test expects this same text afterwards.
const std::string kUnopened = "database test is not loaded";

class SqlitePoolTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so each test's database files sit in a folder of
  // their own.
  test_fixtures::TempFolder folder;

  // `pool` opened on `name` in the folder.
  void open(SqlitePool& pool, const std::string& name = "test.sqlite") {
    // A fatal ASSERT here returns only from this helper, so the calling test carries on after a
    // failed open.
    Outcome opened;
    pool.open(folder / name, opened.done());
    ASSERT_EQ(opened.get(), "done");
  }
  // Blocks until the pool has answered; the answer is the rows as JSON text, for example "[]" for
  // statements that give no rows, or "refused: " and the pool's reason.
  std::string run(SqlitePool& pool, const std::string& query) {
    Outcome outcome;
    pool.run(outcome.call([&](SqliteConnection& c) { return select(c, query); }));
    return outcome.get();
  }
};

// The 200 inserts are all queued before any result is awaited, so only the pool decides their
// order; rows 0 to 199 in rowid order show they ran first come, first served.
TEST_F(SqlitePoolTest, ServesCallsInTheOrderTheyCameOnAThreadNamedForThePool) {
  SqlitePool pool(kUnopened);
  open(pool);
  ASSERT_EQ(run(pool, "PRAGMA synchronous = OFF; CREATE TABLE t (v)"), "[]");
  std::vector<Outcome> outcomes(200);
  for (int i = 0; i < 200; ++i) {
    pool.run(outcomes[i].call([i](SqliteConnection& c) {
      return execute(c, "INSERT INTO t VALUES (" + std::to_string(i) + ")");
    }));
  }
  for (const Outcome& outcome : outcomes) ASSERT_EQ(outcome.get(), "ran");
  json expected = json::array();
  for (int i = 0; i < 200; ++i) expected.push_back({{"v", i}});
  EXPECT_EQ(json::parse(run(pool, "SELECT v FROM t ORDER BY rowid")), expected);

  Outcome thread_name;
  pool.run(thread_name.call([](SqliteConnection&) {
    // A pthread name holds at most 15 characters and its terminator, hence the 16-byte buffer.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return std::string(name);
  }));
  EXPECT_TRUE(thread_name.get().starts_with("sql-pool-")) << thread_name.get();
}

// The first open succeeds and the second one fails; the call after it is refused with kUnopened,
// so a failed open does not leave the earlier file in service.
TEST_F(SqlitePoolTest, RefusesCallsUntilOpenedAndAfterAFailedOpen) {
  SqlitePool pool(kUnopened);
  EXPECT_EQ(run(pool, "SELECT 1"), "refused: " + kUnopened);
  Outcome closed;
  pool.close(closed.done());
  EXPECT_EQ(closed.get(), "refused: " + kUnopened);
  open(pool);
  Outcome failed;
  pool.open(folder / "missing-folder/test.sqlite", failed.done());
  EXPECT_EQ(failed.get(), "refused: unable to open database file");
  EXPECT_EQ(run(pool, "SELECT 1"), "refused: " + kUnopened);
}

// Both closes answer "done", so closing an already closed pool is accepted; later calls then get
// kPoolClosedError rather than kUnopened, and opening the same file again shows the row written
// earlier.
TEST_F(SqlitePoolTest, CloseRefusesLaterCallsAndAnOpenServesTheFileAgain) {
  SqlitePool pool(kUnopened);
  open(pool);
  ASSERT_EQ(run(pool, "CREATE TABLE t (v); INSERT INTO t VALUES (1)"), "[]");
  for (int twice = 0; twice < 2; ++twice) {
    Outcome closed;
    pool.close(closed.done());
    EXPECT_EQ(closed.get(), "done");
  }
  EXPECT_EQ(run(pool, "SELECT v FROM t"), std::string("refused: ") + kPoolClosedError);
  open(pool);
  EXPECT_EQ(run(pool, "SELECT v FROM t"), R"([{"v":1}])");
}

// While the Holder lives, the write, the open and the read all wait, as waiting() == 3 shows; the
// read then finds no schema rows, so the open took effect after the first write and before the
// read.
TEST_F(SqlitePoolTest, AnOpenTakesItsTurnAfterTheCallsBeforeIt) {
  SqlitePool pool(kUnopened);
  open(pool, "first.sqlite");
  Outcome first_written;
  Outcome second_read;
  {
    Holder holder([&](SqlitePool::Call call) { pool.run(std::move(call)); });
    pool.run(first_written.call(
        [](SqliteConnection& c) { return execute(c, "CREATE TABLE first (v)"); }));
    Outcome reopened;
    pool.open(folder / "second.sqlite", reopened.done());
    pool.run(second_read.call(
        [](SqliteConnection& c) { return select(c, "SELECT count(*) AS n FROM sqlite_schema"); }));
    EXPECT_EQ(pool.waiting(), 3u);
  }
  EXPECT_EQ(first_written.get(), "ran");
  EXPECT_EQ(second_read.get(), R"([{"n":0}])");
}

// The call waits at least 200 ms, twice the 100 ms limit, before its turn; the count of 0 shows
// that its insert was refused, not run late.
TEST_F(SqlitePoolTest, RefusesACallThatWaitedPastTheAcquireTimeOutWithoutRunningIt) {
  constexpr std::chrono::milliseconds kTimeout{100};
  SqlitePool pool(kUnopened, {.acquire_timeout = kTimeout});
  open(pool);
  ASSERT_EQ(run(pool, "CREATE TABLE t (v)"), "[]");
  Outcome late;
  {
    Holder holder([&](SqlitePool::Call call) { pool.run(std::move(call)); });
    pool.run(late.call([](SqliteConnection& c) { return execute(c, "INSERT INTO t VALUES (1)"); }));
    // The call's time-out is what this test is about: let it pass.
    std::this_thread::sleep_for(2 * kTimeout);
  }
  EXPECT_EQ(late.get(), std::string("refused: ") + kPoolTimedOutError);
  EXPECT_EQ(run(pool, "SELECT count(*) AS n FROM t"), R"([{"n":0}])");
}

// The refusal must come while the busy call is still in its loop: waiting is refused first, busy
// has not come yet, and only then is stop set.
TEST_F(SqlitePoolTest, RefusesAWaitingCallOnTimeWhileAStatementRuns) {
  SqlitePool pool(kUnopened, {.acquire_timeout = std::chrono::milliseconds(100)});
  open(pool);
  // Runs statements, one after another, until told to stop.
  std::atomic<bool> stop{false};
  Outcome busy;
  pool.run(busy.call([&](SqliteConnection& c) {
    // Atomic because the test thread sets it while the pool's thread reads it.
    while (!stop) {
      (void)select(
          c,
          "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10000) "
          "SELECT count(*) FROM n");
    }
    return std::string("stopped");
  }));
  Outcome waiting;
  pool.run(waiting.call([](SqliteConnection&) { return std::string("ran"); }));
  EXPECT_EQ(waiting.get(), std::string("refused: ") + kPoolTimedOutError);
  EXPECT_FALSE(busy.came()) << "refused while the statements still ran";
  stop = true;
  EXPECT_EQ(busy.get(), "stopped");
}

// The pool is destroyed while running waits on release, so destruction must not wait for a running
// call, or the test would hang; the queued call is refused with kPoolClosedError and the running
// one still finishes.
TEST_F(SqlitePoolTest, GoingRefusesTheWaitingCallsAndLetsTheRunningOneEnd) {
  Outcome running;
  Outcome waiting;
  Outcome holder_outcome;
  std::latch held(1);
  std::latch release(1);
  {
    SqlitePool pool(kUnopened);
    open(pool);
    pool.run(running.call([&](SqliteConnection& c) {
      held.count_down();
      release.wait();
      return execute(c, "CREATE TABLE t (v)");
    }));
    // Ensures running has already started, so waiting is queued behind it rather than served
    // first.
    held.wait();
    pool.run(waiting.call([](SqliteConnection&) { return std::string("ran"); }));
  }
  EXPECT_EQ(waiting.get(), std::string("refused: ") + kPoolClosedError);
  release.count_down();
  EXPECT_EQ(running.get(), "ran");
}

}  // namespace
}  // namespace shell::plugins::sql
