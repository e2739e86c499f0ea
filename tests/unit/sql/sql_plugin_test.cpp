// The sql plugin's page commands on the headless backend, with a resolver that
// places databases in a temporary folder and refuses names it does not know.
#include <gtest/gtest.h>

#include <optional>

#include "pool_calls.hpp"
#include "shell/app_builder.hpp"
#include "shell/headless/headless_platform.hpp"
#include "shell/headless/manual_task_pool.hpp"
#include "shell/plugins/sql.hpp"
#include "shell/plugins/sql/database_map.hpp"
#include "temp_folder.hpp"

namespace shell::plugins {
namespace {

using nlohmann::json;
using sql::testing::Holder;
using sql::testing::kGuard;

class SqlPluginTest : public ::testing::Test {
 protected:
  // `tasks`: the task pool the application runs its tasks on; nullptr for
  // one the test drains itself.
  void start(std::unique_ptr<TaskPool> tasks) {
    AppBuilder builder;
    // The resolver accepts only names starting with "known:" and places the rest, after those six
    // characters, in the temporary folder. For example, "known:a.sqlite" becomes
    // folder/"a.sqlite", and "known:missing/a.sqlite" points into a subfolder that does not exist.
    builder.plugin(sql_plugin([this](const AppHandle&,
                                     std::string_view db) -> util::Result<std::filesystem::path> {
                     if (!db.starts_with("known:")) return util::Error{"unknown database name"};
                     return folder / std::string(db.substr(6));
                   }).value());
    // Builds the "main" window during setup. send() addresses every request to that window.
    builder.setup([](AppHandle& app) -> util::Status {
      WindowConfig main;
      main.label = "main";
      auto window = app.window_builder(main).build();
      if (!window) return util::Error{window.error()};
      return util::ok_status();
    });
    auto owned_platform = std::make_unique<headless::HeadlessPlatform>();
    platform = owned_platform.get();
    // With no pool given, a ManualTaskPool is used and kept in manual_tasks, so send() can drain
    // it itself.
    if (!tasks) {
      auto manual = std::make_unique<headless::ManualTaskPool>();
      manual_tasks = manual.get();
      tasks = std::move(manual);
    }
    ShellConfig config;
    config.page_api_name = "__APP__";
    // Every caller passes the permission check, so only the plugin's own checks can refuse a
    // command.
    config.permission_check = [](const CallerInfo&) { return util::ok_status(); };
    app.emplace(std::move(builder)
                    .build(std::move(config), std::move(owned_platform), std::move(tasks))
                    .value());
    ASSERT_EQ(app->run(), 0);
  }
  void SetUp() override { start(nullptr); }

  // Sends the request and carries it to the task pool; its id.
  int send(const std::string& command, const json& args) {
    const int request =
        platform->send_request("main", "plugin:sql|" + command, args, "https://site.test");
    // run_pending delivers the request to the plugin. With a manual pool, run_all then runs the
    // tasks it queued. With a thread pool, manual_tasks is null and the tasks run on the pool's
    // workers.
    platform->run_pending();
    if (manual_tasks != nullptr) manual_tasks->run_all();
    return request;
  }
  // The answer's JSON, or the error text for a refused command.
  json answer(int request) {
    // Waits up to kGuard for the reply. A status other than 200 carries the error as a JSON
    // string, which is prefixed with "refused: " here.
    const auto reply = platform->wait_for_reply(request, kGuard);
    if (!reply) return "<no reply>";
    return reply->status == 200 ? reply->json()
                                : json("refused: " + reply->json().get<std::string>());
  }
  json call(const std::string& command, const json& args) { return answer(send(command, args)); }

  test_fixtures::TempFolder folder;
  headless::HeadlessPlatform* platform = nullptr;
  headless::ManualTaskPool* manual_tasks = nullptr;
  std::optional<App> app;
};

TEST_F(SqlPluginTest, LoadsRunsStatementsAndCloses) {
  EXPECT_EQ(call("load", {{"db", "known:a.sqlite"}}), "known:a.sqlite");
  // execute answers a two-number array. CREATE gives 0 and 0.
  EXPECT_EQ(call("execute", {{"db", "known:a.sqlite"},
                             {"query", "CREATE TABLE t (id INTEGER PRIMARY KEY, v)"}}),
            json::array({0, 0}));
  // The single value "x" fills both "?" and "$1", so both rows hold "x". Inserting the two rows
  // into the empty table answers 2 and 2.
  EXPECT_EQ(call("execute", {{"db", "known:a.sqlite"},
                             {"query", "INSERT INTO t (v) VALUES (?), ($1)"},
                             {"values", {"x"}}}),
            json::array({2, 2}));
  EXPECT_EQ(call("select", {{"db", "known:a.sqlite"}, {"query", "SELECT id, v FROM t"}}),
            json::parse(R"([{"id": 1, "v": "x"}, {"id": 2, "v": "x"}])"));
  // close answers true. A later select on the same name is refused with the pool-closed error
  // until load runs again, and the reloaded file still has both rows.
  EXPECT_EQ(call("close", {{"db", "known:a.sqlite"}}), true);
  EXPECT_EQ(call("select", {{"db", "known:a.sqlite"}, {"query", "SELECT 1"}}),
            std::string("refused: ") + sql::kPoolClosedError);
  EXPECT_EQ(call("load", {{"db", "known:a.sqlite"}}), "known:a.sqlite");
  EXPECT_EQ(call("select", {{"db", "known:a.sqlite"}, {"query", "SELECT count(*) AS n FROM t"}}),
            json::parse(R"([{"n": 2}])"));
}

TEST_F(SqlPluginTest, AnswersTheResolverSqliteAndArgumentErrors) {
  EXPECT_EQ(call("load", {{"db", "elsewhere:a.sqlite"}}), "refused: unknown database name");
  EXPECT_EQ(call("load", {{"db", "known:missing/a.sqlite"}}),
            "refused: unable to open database file");
  EXPECT_EQ(call("select", {{"db", "known:a.sqlite"}, {"query", "SELECT 1"}}),
            "refused: database known:a.sqlite is not loaded");
  EXPECT_EQ(call("load", {{"db", "known:a.sqlite"}}), "known:a.sqlite");
  EXPECT_EQ(call("execute", {{"db", "known:a.sqlite"}, {"query", "DROP TABLE absent"}}),
            "refused: no such table: absent");
  // The test only checks that the error names the missing `query` argument, not its full text.
  const json missing_query = call("select", {{"db", "known:a.sqlite"}});
  ASSERT_TRUE(missing_query.is_string());
  EXPECT_NE(missing_query.get<std::string>().find("`query`"), std::string::npos) << missing_query;
}

TEST_F(SqlPluginTest, SharesItsDatabasesAsManagedState) {
  // The plugin keeps its DatabaseMap as managed state. A database opened directly on the map,
  // under the key "mine" and without the resolver, is then served to page commands by that key.
  const auto map = app->handle().state().get<sql::DatabaseMap>();
  ASSERT_NE(map, nullptr);
  sql::testing::Outcome opened;
  map->open("mine", folder / "mine.sqlite", opened.done());
  ASSERT_EQ(opened.get(), "done");
  EXPECT_EQ(call("select", {{"db", "mine"}, {"query", "SELECT 'shared' AS v"}}),
            json::parse(R"([{"v": "shared"}])"));
}

// The application's tasks on worker threads of their own, one per core of
// a desktop machine, as in the product.
class SqlPluginOnThreadsTest : public SqlPluginTest {
 protected:
  // Eight worker threads.
  void SetUp() override { start(std::make_unique<ThreadTaskPool>(kWorkers)); }
  static constexpr unsigned kWorkers = 8;
};

TEST_F(SqlPluginOnThreadsTest, CallsWaitingForABusyDatabaseHoldNoWorkerOfTheTaskPool) {
  ASSERT_EQ(call("load", {{"db", "known:busy.sqlite"}}), "known:busy.sqlite");
  ASSERT_EQ(call("load", {{"db", "known:idle.sqlite"}}), "known:idle.sqlite");
  const auto map = app->handle().state().get<sql::DatabaseMap>();
  std::vector<int> queued;
  {
    // While the Holder keeps busy's connection, 4 * 8 = 32 selects are sent to that database. If
    // each waiting call took a worker, the 8 workers would fill up, and the idle select and the
    // load below would never be answered.
    Holder holder(
        [&](sql::SqlitePool::Call call) { map->run("known:busy.sqlite", std::move(call)); });
    for (unsigned i = 0; i < 4 * kWorkers; ++i) {
      queued.push_back(send("select", {{"db", "known:busy.sqlite"},
                                       {"query", "SELECT " + std::to_string(i) + " AS i"}}));
    }
    EXPECT_EQ(call("select", {{"db", "known:idle.sqlite"}, {"query", "SELECT 'idle' AS v"}}),
              json::parse(R"([{"v": "idle"}])"));
    EXPECT_EQ(call("load", {{"db", "known:other.sqlite"}}), "known:other.sqlite");
    // reply() only looks for an answer; it does not wait. The first queued request must still have
    // none here.
    EXPECT_FALSE(platform->reply(queued.front())) << "the busy database answered meanwhile";
  }
  // After the Holder releases the connection, each queued request answers its own index. For
  // example, the request sent with i = 5 answers [{"i":5}].
  for (unsigned i = 0; i < queued.size(); ++i) {
    EXPECT_EQ(answer(queued[i]), json::array({{{"i", i}}}));
  }
}

TEST_F(SqlPluginOnThreadsTest, CallsOnOneDatabaseRunInTheOrderTheyWereSent) {
  ASSERT_EQ(call("load", {{"db", "known:order.sqlite"}}), "known:order.sqlite");
  // Commits that wait for no disk: the order is what counts here.
  ASSERT_EQ(call("execute", {{"db", "known:order.sqlite"},
                             {"query", "PRAGMA synchronous = OFF; CREATE TABLE t (v)"}}),
            json::array({0, 0}));
  constexpr int kCalls = 1000;
  std::vector<int> sent;
  sent.reserve(kCalls);
  for (int i = 0; i < kCalls; ++i) {
    // All 1000 inserts are sent before any answer is awaited. This lets the worker threads race,
    // which is what the order check needs.
    sent.push_back(send(
        "execute",
        {{"db", "known:order.sqlite"}, {"query", "INSERT INTO t VALUES (?)"}, {"values", {i}}}));
  }
  // Each execute must answer with its two-number array, not a refusal.
  for (const int request : sent) ASSERT_EQ(answer(request).size(), 2u);
  const json rows = call(
      "select", {{"db", "known:order.sqlite"}, {"query", "SELECT group_concat(v) AS vs FROM t"}});
  std::string expected;
  // Expects "0,1,2,...,999": the values in the order they were sent.
  for (int i = 0; i < kCalls; ++i) expected += (i == 0 ? "" : ",") + std::to_string(i);
  EXPECT_EQ(rows, json::array({{{"vs", expected}}}));
}

}  // namespace
}  // namespace shell::plugins
