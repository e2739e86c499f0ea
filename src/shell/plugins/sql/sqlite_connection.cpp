#include "shell/plugins/sql/sqlite_connection.hpp"

#include <sqlite3.h>

#include "shell/plugins/sql/sqlite_values.hpp"

namespace shell::plugins::sql {

namespace {

struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

util::Error sqlite_error(sqlite3* db) { return util::Error{sqlite3_errmsg(db)}; }

util::Status run_setting(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return sqlite_error(db);
  return util::ok_status();
}

// What a row weighs once it is JSON, near enough: a blob's every byte becomes
// a number of its own, and each value has its node.
std::size_t row_bytes(sqlite3_stmt* statement) {
  constexpr std::size_t kValueBytes = 32;
  constexpr std::size_t kBlobByteBytes = 16;
  const int columns = sqlite3_column_count(statement);
  std::size_t bytes = 0;
  for (int i = 0; i < columns; ++i) {
    bytes += kValueBytes;
    // Sizes of texts and blobs only: asking a number's size would turn it into text.
    const int type = sqlite3_column_type(statement, i);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) continue;
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, i));
    bytes += type == SQLITE_BLOB ? size * kBlobByteBytes : size;
  }
  return bytes;
}

}  // namespace

void SqliteConnection::Close::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

util::Result<SqliteConnection> SqliteConnection::open(const std::filesystem::path& file,
                                                      std::chrono::milliseconds busy_timeout) {
  sqlite3* raw = nullptr;
  const int code =
      sqlite3_open_v2(file.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  SqliteConnection connection(raw);
  if (raw == nullptr) return util::Error{sqlite3_errstr(code)};
  if (code != SQLITE_OK) return sqlite_error(raw);
  sqlite3_extended_result_codes(raw, 1);
  if (sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr) != SQLITE_OK ||
      sqlite3_busy_timeout(raw, static_cast<int>(busy_timeout.count())) != SQLITE_OK) {
    return sqlite_error(raw);
  }
  const util::Status foreign_keys = run_setting(raw, "PRAGMA foreign_keys = ON");
  if (!foreign_keys) return util::Error{foreign_keys.error()};
  return connection;
}

util::Result<ExecuteResult> SqliteConnection::execute(const std::string& query,
                                                      const nlohmann::json& values) {
  std::int64_t rows_affected = 0;
  const auto ran = run(query, values, rows_affected);
  if (!ran) return util::Error{ran.error()};
  return ExecuteResult{rows_affected, sqlite3_last_insert_rowid(db_.get())};
}

util::Result<nlohmann::json> SqliteConnection::select(const std::string& query,
                                                      const nlohmann::json& values) {
  std::int64_t rows_affected = 0;
  return run(query, values, rows_affected);
}

bool SqliteConnection::answers() const { return run_setting(db_.get(), "SELECT 1").ok(); }

util::Result<nlohmann::json> SqliteConnection::run(const std::string& query,
                                                   const nlohmann::json& values,
                                                   std::int64_t& rows_affected) {
  sqlite3* db = db_.get();
  nlohmann::json rows = nlohmann::json::array();
  std::size_t result_bytes = 0;
  const char* rest = query.c_str();
  const char* const end = rest + query.size();
  while (rest < end) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, rest, static_cast<int>(end - rest), &raw, &rest) != SQLITE_OK) {
      return sqlite_error(db);
    }
    const Statement statement(raw);
    if (!statement) continue;  // only blanks or a comment were left
    const util::Status bound = bind_values(raw, values);
    if (!bound) return util::Error{bound.error()};
    // The count of changes is left standing by statements that change no
    // rows, so it is read only when this statement moved the total.
    const std::int64_t changes_before = sqlite3_total_changes64(db);
    int step;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
      result_bytes += row_bytes(raw);
      if (result_bytes > kMaxResultBytes) {
        return util::Error{"the result passes " + std::to_string(kMaxResultBytes >> 20) +
                           " MiB; ask for fewer rows"};
      }
      rows.push_back(row_object(raw));
    }
    if (step != SQLITE_DONE) return sqlite_error(db);
    if (sqlite3_total_changes64(db) != changes_before) rows_affected += sqlite3_changes64(db);
  }
  return rows;
}

}  // namespace shell::plugins::sql
