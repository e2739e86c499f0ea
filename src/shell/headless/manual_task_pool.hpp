#pragma once
// The task pool of the headless backend: nothing runs until the test says so.

#include <cstddef>
#include <functional>

#include "shell/headless/work_queue.hpp"
#include "shell/task_pool.hpp"

namespace shell::headless {

// Tasks run when the test drains them, on the test's thread.
class ManualTaskPool final : public TaskPool {
 public:
  void spawn(std::function<void()> task) override;
  // Runs queued tasks (and the tasks they queue) until none is left.
  void run_all();
  std::size_t pending() const;

 private:
  WorkQueue tasks_;
};

}  // namespace shell::headless
