/*
 * Opens and configures one SQLite handle, then runs each statement of a query on it in turn,
 * passing every result row to a RowsText. A Watch, owned through its own pointer, is what the
 * authorizer and progress callbacks receive: the authorizer stores why it refused an action so
 * error() can report that reason, and the progress callback runs the hook set by while_running.
 * execute and select both go through run, which rejects NUL characters and rolls back a
 * transaction the failing query began itself. run in turn calls run_statements, which prepares,
 * binds, steps and counts changes one statement at a time.
 */
#include "shell/plugins/sql/sqlite_connection.hpp"

#include <sqlite3.h>

#include "shell/plugins/sql/rows_text.hpp"
#include "shell/plugins/sql/sqlite_values.hpp"
#include "shell/plugins/sql/statement_refusals.hpp"

namespace shell::plugins::sql {

namespace {

// Virtual-machine steps between two calls of the running hook: often enough
// to follow a long statement closely, rarely enough to cost nothing.
constexpr int kStepsBetweenHooks = 1000;

// Lets a Statement finalize its handle on every return path of run_statements, the early error
// returns included.
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

util::Status run_setting(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return util::Error{sqlite3_errmsg(db)};
  }
  return util::ok_status();
}

}  // namespace

struct SqliteConnection::Watch {
  std::string refusal;  // why the authorizer last refused an action
  std::function<void()> while_running;

  // Called for each action while a statement is prepared; SQLITE_DENY makes the preparation fail
  // with an SQLITE_AUTH code, and the stored reason then replaces SQLite's generic message in
  // error().
  static int authorize(void* watch, int action, const char* first, const char*, const char*,
                       const char*) {
    auto refusal = statement_refusal(action, first);
    if (!refusal) return SQLITE_OK;
    static_cast<Watch*>(watch)->refusal = std::move(*refusal);
    return SQLITE_DENY;
  }

  static int on_progress(void* watch) {
    const auto& hook = static_cast<Watch*>(watch)->while_running;
    if (hook) hook();
    // A nonzero return would interrupt the statement, so the hook only gets a chance to do work
    // mid-statement.
    return 0;  // the statement goes on
  }
};

void SqliteConnection::Close::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

SqliteConnection::SqliteConnection(sqlite3* db, std::unique_ptr<Watch> watch)
    : watch_(std::move(watch)), db_(db) {}
SqliteConnection::SqliteConnection(SqliteConnection&&) noexcept = default;
SqliteConnection::~SqliteConnection() = default;

util::Result<SqliteConnection> SqliteConnection::open(const std::filesystem::path& file,
                                                      std::chrono::milliseconds busy_timeout) {
  sqlite3* raw = nullptr;
  const int code =
      sqlite3_open_v2(file.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Wrapped at once so that each failing return below closes the handle.
  SqliteConnection connection(raw, std::make_unique<Watch>());
  // With no handle there is nothing to ask for a message, so the text comes from the result code.
  if (raw == nullptr) return util::Error{sqlite3_errstr(code)};
  if (code != SQLITE_OK) return util::Error{sqlite3_errmsg(raw)};
  sqlite3_extended_result_codes(raw, 1);
  Watch* watch = connection.watch_.get();
  if (sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr) != SQLITE_OK ||
      sqlite3_busy_timeout(raw, static_cast<int>(busy_timeout.count())) != SQLITE_OK ||
      sqlite3_set_authorizer(raw, &Watch::authorize, watch) != SQLITE_OK) {
    return util::Error{sqlite3_errmsg(raw)};
  }
  sqlite3_progress_handler(raw, kStepsBetweenHooks, &Watch::on_progress, watch);
  const util::Status foreign_keys = run_setting(raw, "PRAGMA foreign_keys = ON");
  if (!foreign_keys) return util::Error{foreign_keys.error()};
  return connection;
}

util::Result<ExecuteResult> SqliteConnection::execute(const std::string& query,
                                                      const nlohmann::json& values) {
  // With keep false the rows are weighed and dropped, so rows returned during execute are still
  // bounded by kMaxResultBytes.
  RowsText rows(kMaxResultBytes, false);
  std::int64_t rows_affected = 0;
  const util::Status ran = run(query, values, rows, rows_affected);
  if (!ran) return util::Error{ran.error()};
  // SQLite's last insert rowid belongs to the connection, so it can come from an earlier call when
  // this query inserted nothing.
  return ExecuteResult{rows_affected, sqlite3_last_insert_rowid(db_.get())};
}

util::Result<std::string> SqliteConnection::select(const std::string& query,
                                                   const nlohmann::json& values) {
  RowsText rows(kMaxResultBytes, true);
  std::int64_t rows_affected = 0;
  const util::Status ran = run(query, values, rows, rows_affected);
  if (!ran) return util::Error{ran.error()};
  return rows.take_text();
}

bool SqliteConnection::answers() const { return run_setting(db_.get(), "SELECT 1").ok(); }

void SqliteConnection::while_running(std::function<void()> hook) {
  watch_->while_running = std::move(hook);
}

util::Status SqliteConnection::run(const std::string& query, const nlohmann::json& values,
                                   RowsText& rows, std::int64_t& rows_affected) {
  // SQLite reads a text up to its first NUL and would take the rest for
  // another text: such a query would run cut short.
  if (query.find('\0') != std::string::npos) {
    return util::Error{"the query holds a NUL character, which SQL text cannot hold"};
  }
  sqlite3* db = db_.get();
  // Autocommit off before the call means the caller already holds a transaction, and a failure
  // here must leave it open.
  const bool transaction_was_open = sqlite3_get_autocommit(db) == 0;
  const util::Status ran = run_statements(query, values, rows, rows_affected);
  // Autocommit now off, though it was on before, means a BEGIN in this query opened the
  // transaction. It is rolled back, and the rollback's own outcome is ignored so that the
  // statement's error is the one returned. For example, "BEGIN; INSERT ...; bad" leaves nothing
  // inserted.
  if (!ran && !transaction_was_open && sqlite3_get_autocommit(db) == 0) {
    (void)run_setting(db, "ROLLBACK");
  }
  return ran;
}

util::Status SqliteConnection::run_statements(const std::string& query,
                                              const nlohmann::json& values, RowsText& rows,
                                              std::int64_t& rows_affected) {
  sqlite3* db = db_.get();
  // Cleared so that an SQLITE_AUTH in this call is never reported with a reason left over from an
  // earlier call.
  watch_->refusal.clear();
  const char* rest = query.c_str();
  const char* const end = rest + query.size();
  // sqlite3_prepare_v2 moves rest to the start of the next statement, so each pass prepares
  // exactly one statement of the query.
  while (rest < end) {
    sqlite3_stmt* raw = nullptr;
    // The text ends at its terminating NUL, the only one it holds.
    if (sqlite3_prepare_v2(db, rest, -1, &raw, &rest) != SQLITE_OK) return error();
    const Statement statement(raw);
    if (!statement) continue;  // only blanks or a comment were left
    const util::Status bound = bind_values(raw, values);
    if (!bound) return util::Error{bound.error()};
    rows.start_statement(raw);
    // The count of changes is left standing by statements that change no
    // rows, so it is read only when this statement moved the total.
    const std::int64_t changes_before = sqlite3_total_changes64(db);
    int step;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
      if (!rows.add_row(raw)) {
        return util::Error{"the result passes " + std::to_string(kMaxResultBytes >> 20) +
                           " MiB; ask for fewer rows"};
      }
    }
    if (step != SQLITE_DONE) return error();
    // For example, in "INSERT three rows; SELECT ..." the INSERT adds 3. The SELECT leaves the
    // total unchanged, so its stale count of 3 is not added a second time.
    if (sqlite3_total_changes64(db) != changes_before) rows_affected += sqlite3_changes64(db);
  }
  return util::ok_status();
}

util::Error SqliteConnection::error() const {
  sqlite3* db = db_.get();
  // Masking the extended code to its low byte gives the primary code, so every SQLITE_AUTH variant
  // matches; a refusal text exists only when this call's authorizer denied something.
  if ((sqlite3_extended_errcode(db) & 0xFF) == SQLITE_AUTH && !watch_->refusal.empty()) {
    return util::Error{watch_->refusal};
  }
  return util::Error{sqlite3_errmsg(db)};
}

}  // namespace shell::plugins::sql
