#pragma once
// One SQLite connection as the pool keeps it: opened read-write (the file
// created when missing) with foreign keys enforced, a busy time-out and
// extension loading off. Its statements reach no file but its own database:
// attaching other files (ATTACH, VACUUM INTO) and the pragmas that set
// process-wide settings are refused. Used by one thread at a time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "util/result.hpp"

struct sqlite3;

namespace shell::plugins::sql {

class RowsText;

// What one call's rows may weigh, as the JSON text they are written as: a
// query without end (a recursive CTE) fails instead of exhausting memory.
inline constexpr std::size_t kMaxResultBytes = std::size_t{64} << 20;

struct ExecuteResult {
  std::int64_t rows_affected;
  std::int64_t last_insert_id;
};

class SqliteConnection {
 public:
  // Errors are SQLite's own texts.
  static util::Result<SqliteConnection> open(const std::filesystem::path& file,
                                             std::chrono::milliseconds busy_timeout);
  SqliteConnection(SqliteConnection&&) noexcept;
  ~SqliteConnection();

  // Each runs every statement of `query` with `values` bound to each. A call
  // that fails rolls back the transaction it began itself; one that was open
  // before it stays open. A query that holds a NUL character runs nothing.
  // rows_affected counts the rows its statements inserted, changed or deleted.
  util::Result<ExecuteResult> execute(const std::string& query, const nlohmann::json& values);
  // Every row of every statement, as the JSON text of an array of objects
  // keyed by column name (rows_text.hpp).
  util::Result<std::string> select(const std::string& query, const nlohmann::json& values);
  // Whether the connection still answers a trivial query.
  bool answers() const;

  // `hook` runs now and then while a statement runs, on the thread running it.
  void while_running(std::function<void()> hook);

 private:
  struct Close {
    void operator()(sqlite3* db) const;
  };
  // What SQLite's callbacks reach, at an address that stays when the
  // connection moves.
  struct Watch;

  SqliteConnection(sqlite3* db, std::unique_ptr<Watch> watch);

  util::Status run(const std::string& query, const nlohmann::json& values, RowsText& rows,
                   std::int64_t& rows_affected);
  util::Status run_statements(const std::string& query, const nlohmann::json& values,
                              RowsText& rows, std::int64_t& rows_affected);
  // SQLite's error text, or the reason for a refusal of the authorizer.
  util::Error error() const;

  std::unique_ptr<Watch> watch_;
  std::unique_ptr<sqlite3, Close> db_;  // closed before the watch goes
};

}  // namespace shell::plugins::sql
