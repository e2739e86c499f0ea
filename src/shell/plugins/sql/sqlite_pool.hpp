#pragma once
// A database's pool of one SQLite connection. Its calls take their turns one
// at a time, in the order they came, on a thread of the pool's own
// ("sql-pool-N"), which runs while the pool has a connection or calls to
// serve: no caller waits on a thread for its turn, and a statement that runs
// long holds up only the calls of its own database. A call still waiting
// when the acquire time-out has passed is refused; the pool looks for such
// calls while its statements run as well. The idle connection is tested
// before it is handed out and opened again if the test fails; it is never
// closed for age or idleness.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "shell/plugins/sql/sqlite_connection.hpp"
#include "util/result.hpp"

namespace shell::plugins::sql {

struct PoolSettings {
  std::chrono::milliseconds acquire_timeout{30'000};
  std::chrono::milliseconds busy_timeout{5'000};
};

inline constexpr const char* kPoolClosedError = "the database is closed";
inline constexpr const char* kPoolTimedOutError = "timed out waiting for the database connection";

class SqlitePool {
 public:
  // One use of the connection: `use` runs with it on the pool's thread, or
  // else `refuse` with the reason (the pool is closed or gone, not open, the
  // call waited too long, the connection could not be made). Exactly one of
  // the two runs, once.
  struct Call {
    std::function<void(SqliteConnection&)> use;
    std::function<void(const std::string& error)> refuse;
  };
  using Done = std::function<void(util::Status)>;

  // A pool with no connection yet: its calls are refused with
  // `unopened_error` until an `open` succeeds.
  explicit SqlitePool(std::string unopened_error, const PoolSettings& settings = {});
  // Refuses the calls still waiting; the one running ends, and the connection
  // then closes, on the pool's thread.
  ~SqlitePool();
  SqlitePool(const SqlitePool&) = delete;
  SqlitePool& operator=(const SqlitePool&) = delete;

  // Any thread. Each returns at once and takes its turn after the calls made
  // before it; `done` runs on the pool's thread, or where the turn is refused.
  //
  // Closes the connection, then opens `file` (created when missing). When
  // that fails, `done` gets SQLite's error and calls are refused as before
  // the first open.
  void open(std::filesystem::path file, Done done);
  void run(Call call);
  // Closes the connection: later calls are refused with kPoolClosedError
  // until the next open. A pool never opened answers its unopened error.
  void close(Done done);

  // Calls waiting for their turn, the one being served not counted.
  std::size_t waiting() const;

 private:
  struct Turn;
  struct State;
  void submit(Turn turn);

  std::shared_ptr<State> state_;  // shared with the pool's thread
};

}  // namespace shell::plugins::sql
