// The sql plugin's page commands on the headless backend, with a resolver that
// places databases in a temporary folder and refuses names it does not know.
#include <gtest/gtest.h>

#include <optional>

#include "shell/app_builder.hpp"
#include "shell/headless/headless_platform.hpp"
#include "shell/plugins/sql.hpp"
#include "shell/plugins/sql/database_map.hpp"
#include "temp_folder.hpp"

namespace shell::plugins {
namespace {

using nlohmann::json;

class SqlPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppBuilder builder;
    builder.plugin(sql_plugin([this](const AppHandle&,
                                     std::string_view db) -> util::Result<std::filesystem::path> {
                     if (!db.starts_with("known:")) return util::Error{"unknown database name"};
                     return folder / std::string(db.substr(6));
                   }).value());
    builder.setup([](AppHandle& app) -> util::Status {
      WindowConfig main;
      main.label = "main";
      auto window = app.window_builder(main).build();
      if (!window) return util::Error{window.error()};
      return util::ok_status();
    });
    auto owned_platform = std::make_unique<headless::HeadlessPlatform>();
    auto owned_tasks = std::make_unique<headless::ManualTaskPool>();
    platform = owned_platform.get();
    tasks = owned_tasks.get();
    ShellConfig config;
    config.page_api_name = "__APP__";
    config.permission_check = [](const CallerInfo&) { return util::ok_status(); };
    app.emplace(std::move(builder)
                    .build(std::move(config), std::move(owned_platform), std::move(owned_tasks))
                    .value());
    ASSERT_EQ(app->run(), 0);
  }

  // The answer's JSON, or the error text for a refused command.
  json call(const std::string& command, const json& args) {
    const int request =
        platform->send_request("main", "plugin:sql|" + command, args, "https://site.test");
    platform->run_pending();
    tasks->run_all();
    platform->run_pending();
    const auto reply = platform->reply(request);
    if (!reply) return "<no reply>";
    return reply->status == 200 ? reply->json()
                                : json("refused: " + reply->json().get<std::string>());
  }

  test_fixtures::TempFolder folder;
  headless::HeadlessPlatform* platform = nullptr;
  headless::ManualTaskPool* tasks = nullptr;
  std::optional<App> app;
};

TEST_F(SqlPluginTest, LoadsRunsStatementsAndCloses) {
  EXPECT_EQ(call("load", {{"db", "known:a.sqlite"}}), "known:a.sqlite");
  EXPECT_EQ(call("execute", {{"db", "known:a.sqlite"},
                             {"query", "CREATE TABLE t (id INTEGER PRIMARY KEY, v)"}}),
            json::array({0, 0}));
  EXPECT_EQ(call("execute", {{"db", "known:a.sqlite"},
                             {"query", "INSERT INTO t (v) VALUES (?), ($1)"},
                             {"values", {"x"}}}),
            json::array({2, 2}));
  EXPECT_EQ(call("select", {{"db", "known:a.sqlite"}, {"query", "SELECT id, v FROM t"}}),
            json::parse(R"([{"id": 1, "v": "x"}, {"id": 2, "v": "x"}])"));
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
  const json missing_query = call("select", {{"db", "known:a.sqlite"}});
  ASSERT_TRUE(missing_query.is_string());
  EXPECT_NE(missing_query.get<std::string>().find("`query`"), std::string::npos) << missing_query;
}

TEST_F(SqlPluginTest, SharesItsDatabasesAsManagedState) {
  const auto map = app->handle().state().get<sql::DatabaseMap>();
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(
      map->reopen("mine", [this] { return sql::SqlitePool::open(folder / "mine.sqlite"); }).ok());
  EXPECT_EQ(call("select", {{"db", "mine"}, {"query", "SELECT 'shared' AS v"}}),
            json::parse(R"([{"v": "shared"}])"));
}

}  // namespace
}  // namespace shell::plugins
