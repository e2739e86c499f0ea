/*
 * A mutex-guarded deque of work. drain pops one item at a time and runs it with the lock released,
 * so work may queue more work, which the same drain then runs.
 */
#include "shell/headless/work_queue.hpp"

namespace shell::headless {

bool WorkQueue::push(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  work_.push_back(std::move(work));
  return true;
}

void WorkQueue::drain() {
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard lock(mutex_);
      if (work_.empty()) return;
      next = std::move(work_.front());
      work_.pop_front();
    }
    next();
  }
}

std::size_t WorkQueue::size() const {
  std::lock_guard lock(mutex_);
  return work_.size();
}

void WorkQueue::close() {
  // Declared before the lock, so the dropped work is destroyed after the lock is released.
  // Destructors of captured state can then call into the queue without deadlocking.
  std::deque<std::function<void()>> dropped;  // let go of outside the lock
  std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(work_);
}

bool WorkQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace shell::headless
