#include "shell/plugins/sql.hpp"

#include <memory>

#include "shell/app.hpp"
#include "shell/command_args.hpp"
#include "shell/plugins/sql/database_map.hpp"

namespace shell::plugins {

namespace {

using sql::DatabaseMap;
using sql::SqlitePool;
using Body = std::function<util::Result<nlohmann::json>(AppHandle& app, const InvokeRequest&)>;

// Statements and opens wait on locks and disks, so each command runs as a task.
CommandFn as_task(Body body) {
  return [body = std::move(body)](AppHandle& app, InvokeRequest request) {
    app.tasks().spawn([body, app, request = std::move(request)]() mutable {
      const auto answer = body(app, request);
      if (answer) {
        request.responder.resolve(*answer);
      } else {
        request.responder.reject(answer.error());
      }
    });
  };
}

using Statement = std::function<util::Result<nlohmann::json>(SqlitePool&, const std::string& query,
                                                             const nlohmann::json& values)>;

// "execute" and "select": {db, query, values?} run on the pool under db.
Body statement_body(std::shared_ptr<DatabaseMap> map, Statement run) {
  return [map = std::move(map), run = std::move(run)](
             AppHandle&, const InvokeRequest& request) -> util::Result<nlohmann::json> {
    auto db = string_arg(request, "db");
    if (!db) return util::Error{db.error()};
    auto query = string_arg(request, "query");
    if (!query) return util::Error{query.error()};
    const nlohmann::json values = json_arg(request, "values");
    return map->with_pool<nlohmann::json>(
        *db, [&](SqlitePool& pool) { return run(pool, *query, values); });
  };
}

util::Result<nlohmann::json> execute_answer(SqlitePool& pool, const std::string& query,
                                            const nlohmann::json& values) {
  const auto result = pool.execute(query, values);
  if (!result) return util::Error{result.error()};
  return nlohmann::json::array({result->rows_affected, result->last_insert_id});
}

util::Result<nlohmann::json> select_answer(SqlitePool& pool, const std::string& query,
                                           const nlohmann::json& values) {
  return pool.select(query, values);
}

Body load_body(DatabaseResolver resolve) {
  return [resolve = std::move(resolve)](
             AppHandle& app, const InvokeRequest& request) -> util::Result<nlohmann::json> {
    auto db = string_arg(request, "db");
    if (!db) return util::Error{db.error()};
    const util::Status loaded = load_database(app, resolve, *db);
    if (!loaded) return util::Error{loaded.error()};
    return nlohmann::json(*db);
  };
}

Body close_body(std::shared_ptr<DatabaseMap> map) {
  return [map = std::move(map)](AppHandle&,
                                const InvokeRequest& request) -> util::Result<nlohmann::json> {
    auto db = string_arg(request, "db");
    if (!db) return util::Error{db.error()};
    const util::Status closed = map->close(*db);
    if (!closed) return util::Error{closed.error()};
    return nlohmann::json(true);
  };
}

}  // namespace

util::Status load_database(const AppHandle& app, const DatabaseResolver& resolve,
                           const std::string& db) {
  const auto map = app.state().get<DatabaseMap>();
  if (!map) return util::Error{"the SQL plugin is not part of this application"};
  const auto file = resolve(app, db);
  if (!file) return util::Error{file.error()};
  return map->reopen(db, [&] { return SqlitePool::open(*file); });
}

util::Result<Plugin> sql_plugin(DatabaseResolver resolve) {
  auto map = std::make_shared<DatabaseMap>();
  return PluginBuilder(std::string(kSqlName))
      .setup([map](AppHandle& app, const nlohmann::json&) -> util::Status {
        if (!app.state().insert(map)) return util::Error{"the SQL databases are already managed"};
        return util::ok_status();
      })
      .command("load", as_task(load_body(std::move(resolve))))
      .command("execute", as_task(statement_body(map, execute_answer)))
      .command("select", as_task(statement_body(map, select_answer)))
      .command("close", as_task(close_body(map)))
      .build();
}

}  // namespace shell::plugins
