#pragma once
// A pool of one SQLite connection, kept on a worker thread of its own. Callers
// are served one at a time in the order they asked, each waiting at most the
// acquire time-out; the idle connection is tested before it is handed out and
// reopened if the test fails. It is never closed for age or idleness.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "shell/plugins/sql/sqlite_connection.hpp"
#include "util/result.hpp"

namespace shell::plugins::sql {

struct PoolSettings {
  std::chrono::milliseconds acquire_timeout{30'000};  // also bounds the first connection
  std::chrono::milliseconds busy_timeout{5'000};
};

inline constexpr const char* kPoolClosedError = "the database is closed";
inline constexpr const char* kPoolTimedOutError = "timed out waiting for the database connection";

class SqlitePool {
 public:
  // Makes the first connection before it returns; errors are SQLite's own texts.
  static util::Result<std::shared_ptr<SqlitePool>> open(const std::filesystem::path& file,
                                                        const PoolSettings& settings = {});
  ~SqlitePool();
  SqlitePool(const SqlitePool&) = delete;
  SqlitePool& operator=(const SqlitePool&) = delete;

  util::Result<ExecuteResult> execute(const std::string& query, const nlohmann::json& values);
  util::Result<nlohmann::json> select(const std::string& query, const nlohmann::json& values);

  // Runs `use` with the connection on the pool's thread, in turn.
  template <class R>
  util::Result<R> with_connection(std::function<util::Result<R>(SqliteConnection&)> use) {
    std::optional<util::Result<R>> result;
    const util::Status served =
        serve([&](SqliteConnection& connection) { result.emplace(use(connection)); },
              [&](const std::string& error) { result.emplace(util::Error{error}); });
    if (!served) return util::Error{served.error()};
    return std::move(*result);
  }

  // Callers waiting for their turn, the one being served not counted.
  std::size_t waiting() const;

  // Marks the pool closed, refuses the callers waiting and every later call,
  // and returns once the connection has closed. Idempotent.
  void close();

 private:
  struct Turn;
  SqlitePool(std::filesystem::path file, const PoolSettings& settings);

  // Queues a turn and waits for it: `use` runs with the connection, or
  // `failed` with the reason no connection could be made. Errs when the pool
  // is closed or the turn did not come within the acquire time-out.
  util::Status serve(std::function<void(SqliteConnection&)> use,
                     std::function<void(const std::string&)> failed);
  void work();
  util::Status make_ready(std::optional<SqliteConnection>& connection) const;

  const std::filesystem::path file_;
  const PoolSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Turn>> queue_;
  bool closed_ = false;
  std::mutex join_mutex_;
  std::thread worker_;
};

}  // namespace shell::plugins::sql
