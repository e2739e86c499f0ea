#pragma once
// The open databases, each pool under the key pages name it by. Nothing here
// waits for a database: a call is handed to its pool, which serves it in its
// turn, so the calls made here one after another for one key run in that
// order, and a database busy with a long statement holds up no other.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "shell/plugins/sql/sqlite_pool.hpp"
#include "util/result.hpp"

namespace shell::plugins::sql {

class DatabaseMap {
 public:
  explicit DatabaseMap(const PoolSettings& settings = {}) : settings_(settings) {}

  // Any thread; each returns at once, and `done` runs once the turn is over.
  //
  // Registers a pool under `key` if it has none; in its turn the pool closes
  // its connection and opens `file`. When that fails the key answers as one
  // with no database.
  void open(const std::string& key, std::filesystem::path file, SqlitePool::Done done);
  // The call on the pool under `key`; when there is none, refused at once
  // with an error naming the key.
  void run(const std::string& key, SqlitePool::Call call);
  // In turn, closes the connection under `key`, which stays registered,
  // closed, until the next open.
  void close(const std::string& key, SqlitePool::Done done);

 private:
  std::shared_ptr<SqlitePool> find(const std::string& key);

  const PoolSettings settings_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<SqlitePool>, std::less<>> pools_;
};

}  // namespace shell::plugins::sql
