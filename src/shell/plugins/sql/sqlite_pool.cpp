/*
 * Holds a pool's queue of turns and its connection in a State shared by the pool object and by a
 * worker thread that submit starts when needed. Every operation becomes a Turn: serve runs on the
 * worker with the State, or refuse runs instead, with a reason, when the turn times out, the pool
 * is destroyed or the thread cannot start. The worker takes turns in order through next_turn. It
 * ends when the queue is empty and no connection is open, or when the pool is gone. Deadlines are
 * checked when a turn is taken and, through the connection's progress hook, while a statement
 * runs.
 */
#include "shell/plugins/sql/sqlite_pool.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "shell/named_thread.hpp"

namespace shell::plugins::sql {

namespace {

using Clock = std::chrono::steady_clock;

// Stored in first_deadline while no turn waits, so the check in refuse_overdue returns early.
constexpr Clock::rep kNoDeadline = std::numeric_limits<Clock::rep>::max();

std::atomic<unsigned> pools_made{0};

}  // namespace

struct SqlitePool::Turn {
  std::function<void(State&)> serve;  // on the pool's thread
  std::function<void(const std::string& error)> refuse;
  Clock::time_point deadline{};
};

struct SqlitePool::State {
  enum class Status { Unopened, Open, Closed };

  State(std::string unopened, const PoolSettings& pool_settings)
      : unopened_error(std::move(unopened)),
        settings(pool_settings),
        thread_name("sql-pool-" + std::to_string(pools_made++)) {}

  const std::string unopened_error;
  const PoolSettings settings;
  const std::string thread_name;

  mutable std::mutex mutex;
  std::condition_variable came;  // a turn, or the end of the pool
  std::deque<Turn> queue;
  bool thread_running = false;
  bool gone = false;
  // The first waiting turn's deadline, read without the lock while a
  // statement runs; turns wait equally long, so it is the earliest.
  std::atomic<Clock::rep> first_deadline{kNoDeadline};

  // Only the pool's thread touches these.
  Status status = Status::Unopened;
  std::filesystem::path file;
  std::optional<SqliteConnection> connection;

  // Under the lock, whenever the queue's front changes.
  void note_first_deadline() {
    first_deadline.store(
        queue.empty() ? kNoDeadline : queue.front().deadline.time_since_epoch().count(),
        std::memory_order_relaxed);
  }

  // Under the lock: takes every turn.
  std::deque<Turn> take_all() {
    std::deque<Turn> taken;
    taken.swap(queue);
    note_first_deadline();
    return taken;
  }

  // While a statement runs: the turns that waited too long are refused now
  // rather than when the statement ends.
  void refuse_overdue() {
    const Clock::time_point now = Clock::now();
    // A cheap check taken without the lock: the atomic holds the front turn's deadline in clock
    // ticks, so when nothing is overdue the mutex is never touched.
    if (now.time_since_epoch().count() < first_deadline.load(std::memory_order_relaxed)) return;
    std::vector<Turn> overdue;
    {
      std::lock_guard lock(mutex);
      // Only a prefix of the queue can be overdue, because deadlines grow from front to back.
      while (!queue.empty() && queue.front().deadline <= now) {
        overdue.push_back(std::move(queue.front()));
        queue.pop_front();
      }
      note_first_deadline();
    }
    // Refused after the lock is released, so a refuse callback can submit to this pool without
    // blocking on the mutex.
    for (Turn& turn : overdue) turn.refuse(kPoolTimedOutError);
  }

  util::Status connect(const std::filesystem::path& path) {
    auto opened = SqliteConnection::open(path, settings.busy_timeout);
    if (!opened) return util::Error{opened.error()};
    connection.emplace(std::move(*opened));
    // The hook captures the State's address, which is sound because the connection is one of the
    // State's own members.
    connection->while_running([this] { refuse_overdue(); });
    return util::ok_status();
  }

  // The connection for a call, tested first and made anew when it fails.
  util::Status ready_connection() {
    switch (status) {
      case Status::Closed:
        return util::Error{kPoolClosedError};
      case Status::Unopened:
        return util::Error{unopened_error};
      case Status::Open:
        break;
    }
    // A failed probe drops the connection and reopens the last file that opened successfully. If
    // that reopen fails, the call is refused and connection stays empty, so the next call tries
    // again.
    if (connection && connection->answers()) return util::ok_status();
    connection.reset();
    return connect(file);
  }

  // The next turn, waiting for one while the connection is open; nullopt
  // when the thread is to end: the pool is gone, or it has neither turns
  // nor connection.
  std::optional<Turn> next_turn() {
    std::unique_lock lock(mutex);
    for (;;) {
      if (!queue.empty()) {
        Turn turn = std::move(queue.front());
        queue.pop_front();
        note_first_deadline();
        return turn;
      }
      if (gone) {
        lock.unlock();
        // The connection is closed outside the lock, so closing it never holds up a thread waiting
        // for the mutex.
        connection.reset();
        return std::nullopt;
      }
      // With neither turns nor a connection the thread ends. Clearing thread_running under the
      // lock makes the next submit start a new thread, for example after a failed open has drained
      // the queue.
      if (!connection) {
        thread_running = false;
        return std::nullopt;
      }
      came.wait(lock);
    }
  }

  // The thread holds its own shared_ptr, so the State lives until the thread ends even when the
  // pool is destroyed first.
  static void work(const std::shared_ptr<State>& state) {
    while (std::optional<Turn> turn = state->next_turn()) {
      // A turn that timed out while an earlier turn was being served is refused here.
      if (Clock::now() >= turn->deadline) {
        turn->refuse(kPoolTimedOutError);
      } else {
        turn->serve(*state);
      }
    }
  }
};

SqlitePool::SqlitePool(std::string unopened_error, const PoolSettings& settings)
    : state_(std::make_shared<State>(std::move(unopened_error), settings)) {}

SqlitePool::~SqlitePool() {
  std::deque<Turn> waiting;
  {
    std::lock_guard lock(state_->mutex);
    // gone makes the thread end at its next next_turn, once the turn it is serving returns.
    state_->gone = true;
    waiting = state_->take_all();
  }
  state_->came.notify_all();
  for (Turn& turn : waiting) turn.refuse(kPoolClosedError);
}

void SqlitePool::open(std::filesystem::path file, Done done) {
  auto refuse = [done](const std::string& error) { done(util::Error{error}); };
  submit({[file = std::move(file), done = std::move(done)](State& state) {
            // The old connection is dropped and the status set to Unopened before connecting, so
            // after a failed open calls are refused with the unopened error.
            state.connection.reset();
            state.status = State::Status::Unopened;
            const util::Status connected = state.connect(file);
            if (connected) {
              state.status = State::Status::Open;
              // The file is recorded only on success, so that ready_connection can reopen it
              // later.
              state.file = file;
            }
            done(connected);
          },
          std::move(refuse)});
}

void SqlitePool::run(Call call) {
  auto refuse = call.refuse;
  submit({[call = std::move(call)](State& state) {
            const util::Status ready = state.ready_connection();
            if (!ready) return call.refuse(ready.error());
            call.use(*state.connection);
          },
          std::move(refuse)});
}

void SqlitePool::close(Done done) {
  auto refuse = [done](const std::string& error) { done(util::Error{error}); };
  submit({[done = std::move(done)](State& state) {
            // Closing a pool that was never opened reports its unopened error, while closing an
            // already closed pool succeeds again.
            if (state.status == State::Status::Unopened) {
              return done(util::Error{state.unopened_error});
            }
            state.connection.reset();
            state.status = State::Status::Closed;
            done(util::ok_status());
          },
          std::move(refuse)});
}

std::size_t SqlitePool::waiting() const {
  std::lock_guard lock(state_->mutex);
  return state_->queue.size();
}

void SqlitePool::submit(Turn turn) {
  // Every turn gets the same timeout, so deadlines ascend along the queue; note_first_deadline and
  // refuse_overdue rely on this.
  turn.deadline = Clock::now() + state_->settings.acquire_timeout;
  bool start_thread = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(turn));
    state_->note_first_deadline();
    // Only the submitter that finds no thread running starts one; every other submitter wakes the
    // waiting thread.
    start_thread = !state_->thread_running;
    state_->thread_running = true;
  }
  if (!start_thread) {
    state_->came.notify_one();
    return;
  }
  const util::Status started =
      spawn_named_thread(state_->thread_name, [state = state_] { State::work(state); });
  if (started) return;
  std::deque<Turn> refused;
  {
    std::lock_guard lock(state_->mutex);
    state_->thread_running = false;
    // Every queued turn is refused here, including any that another thread added meanwhile, since
    // that thread found thread_running set and started no thread.
    refused = state_->take_all();
  }
  for (Turn& waiting : refused) {
    waiting.refuse("the database's thread cannot start: " + started.error());
  }
}

}  // namespace shell::plugins::sql
