#include "shell/plugins/sql/sqlite_pool.hpp"

#include <algorithm>

namespace shell::plugins::sql {

struct SqlitePool::Turn {
  enum class State { Queued, Running, Done, Refused };
  std::function<void(SqliteConnection&)> use;
  std::function<void(const std::string&)> failed;
  State state = State::Queued;
};

SqlitePool::SqlitePool(std::filesystem::path file, const PoolSettings& settings)
    : file_(std::move(file)), settings_(settings) {}

util::Result<std::shared_ptr<SqlitePool>> SqlitePool::open(const std::filesystem::path& file,
                                                           const PoolSettings& settings) {
  std::shared_ptr<SqlitePool> pool(new SqlitePool(file, settings));
  pool->worker_ = std::thread([raw = pool.get()] { raw->work(); });
  // The first turn makes the connection.
  const util::Status connected =
      pool->with_connection<util::Unit>([](SqliteConnection&) { return util::ok_status(); });
  if (!connected) {
    pool->close();
    return util::Error{connected.error()};
  }
  return pool;
}

SqlitePool::~SqlitePool() { close(); }

util::Result<ExecuteResult> SqlitePool::execute(const std::string& query,
                                                const nlohmann::json& values) {
  return with_connection<ExecuteResult>(
      [&](SqliteConnection& connection) { return connection.execute(query, values); });
}

util::Result<nlohmann::json> SqlitePool::select(const std::string& query,
                                                const nlohmann::json& values) {
  return with_connection<nlohmann::json>(
      [&](SqliteConnection& connection) { return connection.select(query, values); });
}

std::size_t SqlitePool::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void SqlitePool::close() {
  {
    std::lock_guard lock(mutex_);
    if (!closed_) {
      closed_ = true;
      for (const auto& turn : queue_) turn->state = Turn::State::Refused;
      queue_.clear();
    }
  }
  changed_.notify_all();
  std::lock_guard join_lock(join_mutex_);
  if (worker_.joinable()) worker_.join();
}

util::Status SqlitePool::serve(std::function<void(SqliteConnection&)> use,
                               std::function<void(const std::string&)> failed) {
  auto turn = std::make_shared<Turn>(Turn{std::move(use), std::move(failed)});
  const auto deadline = std::chrono::steady_clock::now() + settings_.acquire_timeout;
  std::unique_lock lock(mutex_);
  if (closed_) return util::Error{kPoolClosedError};
  queue_.push_back(turn);
  changed_.notify_all();
  for (;;) {
    switch (turn->state) {
      case Turn::State::Done:
        return util::ok_status();
      case Turn::State::Refused:
        return util::Error{kPoolClosedError};
      case Turn::State::Running:
        // A statement that has begun runs to its end.
        changed_.wait(lock);
        break;
      case Turn::State::Queued:
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout &&
            turn->state == Turn::State::Queued) {
          queue_.erase(std::find(queue_.begin(), queue_.end(), turn));
          return util::Error{kPoolTimedOutError};
        }
        break;
    }
  }
}

void SqlitePool::work() {
  std::optional<SqliteConnection> connection;
  for (;;) {
    std::shared_ptr<Turn> turn;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return closed_ || !queue_.empty(); });
      if (queue_.empty()) break;
      turn = queue_.front();
      queue_.pop_front();
      turn->state = Turn::State::Running;
    }
    const util::Status ready = make_ready(connection);
    if (ready) {
      turn->use(*connection);
    } else {
      turn->failed(ready.error());
    }
    {
      std::lock_guard lock(mutex_);
      turn->state = Turn::State::Done;
    }
    changed_.notify_all();
  }
}

util::Status SqlitePool::make_ready(std::optional<SqliteConnection>& connection) const {
  if (connection && connection->answers()) return util::ok_status();
  connection.reset();
  auto opened = SqliteConnection::open(file_, settings_.busy_timeout);
  if (!opened) return util::Error{opened.error()};
  connection.emplace(std::move(*opened));
  return util::ok_status();
}

}  // namespace shell::plugins::sql
