/*
 * Gives pages SQL databases through four commands. Setup registers the shared DatabaseMap and a
 * SqlCallOrder whose SerialQueue runs on the app's task pool. in_call_order wraps every command so
 * that its body runs as one task of that queue, in arrival order. The bodies only parse arguments
 * and hand the work to the map, which answers through the responder later. load_database lets the
 * application join the same queue.
 */
#include "shell/plugins/sql.hpp"

#include <memory>

#include "shell/app.hpp"
#include "shell/command_args.hpp"
#include "shell/plugins/sql/database_map.hpp"
#include "shell/serial_queue.hpp"

namespace shell::plugins {

namespace {

using sql::DatabaseMap;
using sql::SqliteConnection;

// Managed state: the one queue the page's SQL calls are taken in, in the
// order they came. Its tasks read a call's arguments and hand the call to its
// database; none of them waits for a database.
struct SqlCallOrder {
  SerialQueue queue;
};

// The arguments of "execute" and "select".
struct StatementArgs {
  std::string db;
  std::string query;
  nlohmann::json values;
};

// `db` and `query` are required, and a missing one rejects with string_arg's error. `values` is
// taken as json_arg returns it, with no check here.
util::Result<StatementArgs> statement_args(const InvokeRequest& request) {
  auto db = string_arg(request, "db");
  if (!db) return util::Error{db.error()};
  auto query = string_arg(request, "query");
  if (!query) return util::Error{query.error()};
  return StatementArgs{std::move(*db), std::move(*query), json_arg(request, "values")};
}

// What a call does with the connection, answering through the responder.
using Use = std::function<void(SqliteConnection&, const StatementArgs&, Responder&)>;

void run_statements(DatabaseMap& map, InvokeRequest& request, const Use& use) {
  auto args = statement_args(request);
  // Bad arguments are answered at once, without touching the map.
  if (!args) return request.responder.reject(args.error());
  // The responder is copied into both callbacks: the one that uses the connection, and the one the
  // map calls to refuse.
  Responder responder = request.responder;
  // `db` is copied out before `args` is moved into the lambda, so the key is still available for
  // map.run.
  const std::string db = args->db;
  map.run(db, {[args = std::move(*args), responder, use](SqliteConnection& connection) mutable {
                 use(connection, args, responder);
               },
               [responder](const std::string& error) mutable { responder.reject(error); }});
}

void execute(SqliteConnection& connection, const StatementArgs& args, Responder& responder) {
  const auto result = connection.execute(args.query, args.values);
  if (!result) return responder.reject(result.error());
  // The answer is a two-element array: rows affected, then the last insert id.
  responder.resolve(nlohmann::json::array({result->rows_affected, result->last_insert_id}));
}

void select(SqliteConnection& connection, const StatementArgs& args, Responder& responder) {
  auto rows = connection.select(args.query, args.values);
  if (!rows) return responder.reject(rows.error());
  // The rows arrive as finished JSON text and are passed on without being parsed again.
  responder.resolve_json_text(std::move(*rows));
}

// In the call order: resolves `db` and hands the opening to its database;
// answers `db` once it has opened.
void load(const AppHandle& app, DatabaseMap& map, const DatabaseResolver& resolve,
          const std::string& db, Responder responder) {
  // The resolver decides which names are allowed. Its error becomes the answer.
  const auto file = resolve(app, db);
  if (!file) return responder.reject(file.error());
  // The answer is the name itself once the pool has opened the file, or the open error.
  map.open(db, *file, [responder, db](util::Status opened) mutable {
    if (!opened) return responder.reject(opened.error());
    responder.resolve(db);
  });
}

using Body = std::function<void(AppHandle& app, InvokeRequest& request)>;

// Each command is taken in the call order.
CommandFn in_call_order(Body body) {
  // The state is looked up on each call, so setup must have inserted SqlCallOrder before any
  // command arrives.
  return [body = std::move(body)](AppHandle& app, InvokeRequest request) {
    const auto order = app.state().get<SqlCallOrder>();
    // The AppHandle is copied into the task, and the request is moved into it, so the task does
    // not depend on the caller's objects.
    order->queue.submit(
        [body, app, request = std::move(request)]() mutable { body(app, request); });
  };
}

}  // namespace

void load_database(const AppHandle& app, DatabaseResolver resolve, std::string db,
                   Responder responder) {
  const auto map = app.state().get<DatabaseMap>();
  const auto order = app.state().get<SqlCallOrder>();
  // Without the plugin's state, the caller gets a rejection.
  if (!map || !order) return responder.reject("the SQL plugin is not part of this application");
  // This goes through the same queue as the page's commands, so the application's load is ordered
  // with them.
  order->queue.submit(
      [app, map, resolve = std::move(resolve), db = std::move(db),
       responder = std::move(responder)] { load(app, *map, resolve, db, responder); });
}

util::Result<Plugin> sql_plugin(DatabaseResolver resolve) {
  // One map is shared by setup and every command closure. Setup also puts it into the managed
  // state, which is how the application reaches it.
  auto map = std::make_shared<DatabaseMap>();
  return PluginBuilder(std::string(kSqlName))
      .setup([map](AppHandle& app, const nlohmann::json&) -> util::Status {
        // If a DatabaseMap is already managed, setup fails before the call order is inserted.
        if (!app.state().insert(map)) return util::Error{"the SQL databases are already managed"};
        app.state().insert(std::make_shared<SqlCallOrder>(SqlCallOrder{SerialQueue(app.tasks())}));
        return util::ok_status();
      })
      .command("load", in_call_order([map, resolve = std::move(resolve)](AppHandle& app,
                                                                         InvokeRequest& request) {
                 auto db = string_arg(request, "db");
                 if (!db) return request.responder.reject(db.error());
                 load(app, *map, resolve, *db, request.responder);
               }))
      .command("execute", in_call_order([map](AppHandle&, InvokeRequest& request) {
                 run_statements(*map, request, execute);
               }))
      .command("select", in_call_order([map](AppHandle&, InvokeRequest& request) {
                 run_statements(*map, request, select);
               }))
      .command("close", in_call_order([map](AppHandle&, InvokeRequest& request) {
                 auto db = string_arg(request, "db");
                 if (!db) return request.responder.reject(db.error());
                 // A successful close answers true.
                 map->close(*db, [responder = request.responder](util::Status closed) mutable {
                   if (!closed) return responder.reject(closed.error());
                   responder.resolve(true);
                 });
               }))
      .build();
}

}  // namespace shell::plugins
