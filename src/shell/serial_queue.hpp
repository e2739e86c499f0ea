#pragma once
// Tasks that run one at a time, in the order they were submitted, on whatever
// runs the queue: a task pool's workers (the work of one database connection,
// say) or a main loop. Copies share the queue.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "shell/task_pool.hpp"

namespace shell {

class SerialQueue {
 public:
  // Runs `run_queue` once, later, on another thread or loop. Any thread.
  using Scheduler = std::function<void(std::function<void()> run_queue)>;

  explicit SerialQueue(Scheduler schedule);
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
