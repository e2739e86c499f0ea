#pragma once
// Tasks that run one at a time, in the order they were submitted, on whatever
// runs the queue: a task pool's workers (the work of one database connection,
// say) or a main loop. Copies share the queue.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "shell/clock.hpp"
#include "shell/task_pool.hpp"

namespace shell {

class SerialQueue {
 public:
  // Runs `run_queue` once, later, on another thread or loop. Any thread.
  using Scheduler = std::function<void(std::function<void()> run_queue)>;

  explicit SerialQueue(Scheduler schedule);

  // Runs that share a loop with other work: a run ends once `budget` has
  // passed on `clock` (after one task at least) and schedules another for the
  // tasks left, so that the loop does its other work in between. Tasks keep
  // their order across runs.
  struct Turns {
    std::shared_ptr<const Clock> clock;
    Clock::Duration budget;
  };
  SerialQueue(Scheduler schedule, Turns turns);
  // On the pool's workers. The pool must outlive the queue's last task: hold
  // an application handle with the queue when the pool is the application's.
  explicit SerialQueue(TaskPool& pool);

  // Any thread. false, with the task dropped, once the queue is closed.
  bool submit(std::function<void()> task) const;
  // Any thread: drops the tasks still waiting (on this thread) and refuses
  // later ones; a task already running ends as it would.
  void close() const;
  bool closed() const;

 private:
  struct State {
    Scheduler schedule;
    std::optional<Turns> turns;
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool running = false;  // a scheduled run of the queue has not ended
    bool closed = false;
  };
  static void run(const std::shared_ptr<State>& state);

  // Shared with the scheduled runs, which may outlive every copy.
  std::shared_ptr<State> state_;
};

}  // namespace shell
