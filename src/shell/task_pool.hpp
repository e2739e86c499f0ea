#pragma once
// Where asynchronous commands and page events run, off the main thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace shell {

class TaskPool {
 public:
  virtual ~TaskPool() = default;
  // Any thread. The task runs once, detached: nothing waits for it.
  virtual void spawn(std::function<void()> task) = 0;
};

// Worker threads started on first use; they live as long as the process.
class ThreadTaskPool final : public TaskPool {
 public:
  explicit ThreadTaskPool(unsigned workers = std::thread::hardware_concurrency());
  void spawn(std::function<void()> task) override;

 private:
  struct Queue;
  void start_workers();

  unsigned workers_;
  std::once_flag started_;
  Queue* queue_;  // shared with detached workers, so never freed
};

}  // namespace shell
