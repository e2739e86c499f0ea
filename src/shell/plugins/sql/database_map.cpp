#include "shell/plugins/sql/database_map.hpp"

namespace shell::plugins::sql {

util::Status DatabaseMap::reopen(const std::string& key, const PoolOpener& open) {
  std::unique_lock lock(lock_);
  if (const auto node = pools_.extract(key)) node.mapped()->close();
  auto opened = open();
  if (!opened) return util::Error{opened.error()};
  pools_.emplace(key, std::move(*opened));
  return util::ok_status();
}

util::Status DatabaseMap::close(const std::string& key) {
  return with_pool<util::Unit>(key, [](SqlitePool& pool) {
    pool.close();
    return util::ok_status();
  });
}

SqlitePool* DatabaseMap::find(const std::string& key) const {
  const auto found = pools_.find(key);
  return found == pools_.end() ? nullptr : found->second.get();
}

util::Error DatabaseMap::not_loaded(const std::string& key) {
  return util::Error{"database " + key + " is not loaded"};
}

}  // namespace shell::plugins::sql
