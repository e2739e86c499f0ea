#include "shell/timer.hpp"

namespace shell {

std::function<void()> Timer::take(State& state) {
  std::lock_guard lock(state.mutex);
  return std::exchange(state.task, nullptr);
}

std::pair<Timer, std::function<void()>> Timer::arm(std::function<void()> task) {
  auto state = std::make_shared<State>();
  state->task = std::move(task);
  return {Timer(state), [state] {
            if (const std::function<void()> task = take(*state)) task();
          }};
}

// Dropped outside the lock: the task's captures may take locks of their own.
void Timer::cancel() const { (void)take(*state_); }

}  // namespace shell
