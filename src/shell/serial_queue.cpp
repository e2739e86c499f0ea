#include "shell/serial_queue.hpp"

namespace shell {

SerialQueue::SerialQueue(Scheduler schedule) : state_(std::make_shared<State>()) {
  state_->schedule = std::move(schedule);
}

SerialQueue::SerialQueue(Scheduler schedule, Turns turns) : SerialQueue(std::move(schedule)) {
  state_->turns = std::move(turns);
}

SerialQueue::SerialQueue(TaskPool& pool)
    : SerialQueue(
          [pool = &pool](std::function<void()> run_queue) { pool->spawn(std::move(run_queue)); }) {}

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

// One run takes the tasks one at a time until none is left, or its turn is
// over, so that tasks submitted meanwhile keep their place and no two ever
// overlap. The run it schedules when its turn is over stays the queue's one.
void SerialQueue::run(const std::shared_ptr<State>& state) {
  const std::optional<Turns>& turns = state->turns;
  const Clock::TimePoint turn_end =
      turns ? turns->clock->now() + turns->budget : Clock::TimePoint{};
  for (bool ran = false;; ran = true) {
    const bool turn_over = ran && turns && turns->clock->now() >= turn_end;
    std::function<void()> next;
    {
      std::lock_guard lock(state->mutex);
      if (state->closed || state->tasks.empty()) {
        state->running = false;
        return;
      }
      if (turn_over) break;
      next = std::move(state->tasks.front());
      state->tasks.pop_front();
    }
    next();
  }
  state->schedule([state] { run(state); });
}

}  // namespace shell
