#pragma once
// What the SQL layer's tests share: the outcome of a call on a pool, waited
// for, and a call that holds a pool's connection.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <string>

#include "shell/plugins/sql/sqlite_pool.hpp"

namespace shell::plugins::sql::testing {

// Stops a wait that would otherwise hang; never a speed check.
constexpr std::chrono::seconds kGuard{60};

// The outcome of one call: its use's answer, or the refusal.
class Outcome {
 public:
  Outcome() : future_(promise_->get_future().share()) {}

  // A call whose use answers `work`'s result.
  SqlitePool::Call call(std::function<std::string(SqliteConnection&)> work) {
    auto promise = promise_;
    return {[promise, work](SqliteConnection& connection) { promise->set_value(work(connection)); },
            [promise](const std::string& error) { promise->set_value("refused: " + error); }};
  }
  SqlitePool::Done done() {
    auto promise = promise_;
    return [promise](util::Status status) {
      promise->set_value(status ? "done" : "refused: " + status.error());
    };
  }
  bool came() const {
    return future_.wait_for(std::chrono::seconds::zero()) == std::future_status::ready;
  }
  std::string get() const {
    if (future_.wait_for(kGuard) != std::future_status::ready) return "<no outcome>";
    return future_.get();
  }

 private:
  std::shared_ptr<std::promise<std::string>> promise_ =
      std::make_shared<std::promise<std::string>>();
  std::shared_future<std::string> future_;
};

inline std::string select(SqliteConnection& connection, const std::string& query) {
  auto rows = connection.select(query, nullptr);
  return rows ? *rows : rows.error();
}

inline std::string execute(SqliteConnection& connection, const std::string& query) {
  auto ran = connection.execute(query, nullptr);
  return ran ? "ran" : ran.error();
}

// Holds a pool's connection for as long as it lives, from a call that
// `submit` hands to the pool.
class Holder {
 public:
  explicit Holder(const std::function<void(SqlitePool::Call)>& submit) {
    submit(done_.call([this](SqliteConnection&) {
      held_.count_down();
      release_.wait();
      return std::string("held");
    }));
    held_.wait();
  }
  ~Holder() {
    release_.count_down();
    EXPECT_EQ(done_.get(), "held");
  }

 private:
  Outcome done_;
  std::latch held_{1};
  std::latch release_{1};
};

}  // namespace shell::plugins::sql::testing
