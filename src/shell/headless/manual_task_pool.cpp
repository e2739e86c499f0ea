/*
 * Spawned tasks wait in a WorkQueue and run only when run_all drains it, on the calling thread.
 */
#include "shell/headless/manual_task_pool.hpp"

namespace shell::headless {

void ManualTaskPool::spawn(std::function<void()> task) { tasks_.push(std::move(task)); }

void ManualTaskPool::run_all() { tasks_.drain(); }

std::size_t ManualTaskPool::pending() const { return tasks_.size(); }

}  // namespace shell::headless
