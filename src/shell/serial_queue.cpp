#include "shell/serial_queue.hpp"

namespace shell {

SerialQueue::SerialQueue(Scheduler schedule) : state_(std::make_shared<State>()) {
  state_->schedule = std::move(schedule);
}

SerialQueue::SerialQueue(TaskPool& pool)
    : SerialQueue([pool = &pool](std::function<void()> run_queue) {
        pool->spawn(std::move(run_queue));
      }) {}

bool SerialQueue::submit(std::function<void()> task) const {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->closed) return false;
    state_->tasks.push_back(std::move(task));
    if (state_->running) return true;
    state_->running = true;
  }
  state_->schedule([state = state_] { run(state); });
  return true;
}

void SerialQueue::close() const {
  std::deque<std::function<void()>> dropped;  // let go of outside the lock
  std::lock_guard lock(state_->mutex);
  state_->closed = true;
  dropped.swap(state_->tasks);
}

bool SerialQueue::closed() const {
  std::lock_guard lock(state_->mutex);
  return state_->closed;
}

// One run takes the tasks one at a time until none is left, so that tasks
// submitted meanwhile keep their place and no two ever overlap.
void SerialQueue::run(const std::shared_ptr<State>& state) {
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard lock(state->mutex);
      if (state->closed || state->tasks.empty()) {
        state->running = false;
        return;
      }
      next = std::move(state->tasks.front());
      state->tasks.pop_front();
    }
    next();
  }
}

}  // namespace shell
