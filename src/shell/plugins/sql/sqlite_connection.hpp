#pragma once
// One SQLite connection as the pool keeps it: opened read-write (the file
// created when missing) with foreign keys enforced, a busy time-out and
// extension loading off. Used by one thread at a time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "util/result.hpp"

struct sqlite3;

namespace shell::plugins::sql {

// The rows one call may gather, counted as what they weigh as JSON: a query
// without end (a recursive CTE) fails instead of exhausting memory.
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

  // Each runs every statement of `query` with `values` bound to each.
  // rows_affected counts the rows its statements inserted, changed or deleted.
  util::Result<ExecuteResult> execute(const std::string& query, const nlohmann::json& values);
  // Every row of every statement, as objects keyed by column name.
  util::Result<nlohmann::json> select(const std::string& query, const nlohmann::json& values);
  // Whether the connection still answers a trivial query.
  bool answers() const;

 private:
  struct Close {
    void operator()(sqlite3* db) const;
  };
  explicit SqliteConnection(sqlite3* db) : db_(db) {}

  util::Result<nlohmann::json> run(const std::string& query, const nlohmann::json& values,
                                   std::int64_t& rows_affected);

  std::unique_ptr<sqlite3, Close> db_;
};

}  // namespace shell::plugins::sql
