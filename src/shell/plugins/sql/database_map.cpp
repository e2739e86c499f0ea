/*
 * Maps names to SqlitePool objects. The mutex is held only while a pool is looked up or inserted;
 * each pool is called after the lock is released, so a slow pool never blocks the map. Only open
 * creates pools. run and close only look them up.
 */
#include "shell/plugins/sql/database_map.hpp"

namespace shell::plugins::sql {

namespace {

std::string not_loaded(const std::string& key) { return "database " + key + " is not loaded"; }

}  // namespace

void DatabaseMap::open(const std::string& key, std::filesystem::path file, SqlitePool::Done done) {
  std::shared_ptr<SqlitePool> pool;
  {
    std::lock_guard lock(mutex_);
    auto& registered = pools_[key];
    // A new pool gets the not-loaded text for its key and the map's settings.
    if (!registered) registered = std::make_shared<SqlitePool>(not_loaded(key), settings_);
    pool = registered;
  }
  // This is called outside the lock, so the map's mutex never waits on a pool.
  pool->open(std::move(file), std::move(done));
}

void DatabaseMap::run(const std::string& key, SqlitePool::Call call) {
  const auto pool = find(key);
  // For example, run("main", …) before any open is refused with "database main is not loaded".
  if (!pool) return call.refuse(not_loaded(key));
  pool->run(std::move(call));
}

void DatabaseMap::close(const std::string& key, SqlitePool::Done done) {
  const auto pool = find(key);
  if (!pool) return done(util::Error{not_loaded(key)});
  pool->close(std::move(done));
}

std::shared_ptr<SqlitePool> DatabaseMap::find(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto found = pools_.find(key);
  // A shared_ptr copy is returned, so the pool stays alive while it is used outside the lock.
  return found == pools_.end() ? nullptr : found->second;
}

}  // namespace shell::plugins::sql
