#pragma once
// The open databases, each pool under the key pages name it by. Statements
// take the lock shared; a reopen takes it alone, so that while one runs every
// statement waits, whatever its key.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "shell/plugins/sql/fair_shared_mutex.hpp"
#include "shell/plugins/sql/sqlite_pool.hpp"
#include "util/result.hpp"

namespace shell::plugins::sql {

class DatabaseMap {
 public:
  using PoolOpener = std::function<util::Result<std::shared_ptr<SqlitePool>>()>;

  // Under the write lock: removes the pool under `key` and closes it (waiting),
  // then calls `open`; registers the new pool when it opened. The error is
  // `open`'s, and `key` is then left with no pool.
  util::Status reopen(const std::string& key, const PoolOpener& open);

  // Under the shared lock for the whole of `use`: the pool under `key`, or an
  // error naming the key when there is none.
  template <class R>
  util::Result<R> with_pool(const std::string& key,
                            const std::function<util::Result<R>(SqlitePool&)>& use) {
    std::shared_lock lock(lock_);
    SqlitePool* pool = find(key);
    if (pool == nullptr) return not_loaded(key);
    return use(*pool);
  }

  // Under the shared lock: closes the pool under `key`, which stays in the map,
  // closed, until a reopen replaces it.
  util::Status close(const std::string& key);

 private:
  SqlitePool* find(const std::string& key) const;
  static util::Error not_loaded(const std::string& key);

  FairSharedMutex lock_;
  std::map<std::string, std::shared_ptr<SqlitePool>, std::less<>> pools_;
};

}  // namespace shell::plugins::sql
