#pragma once
// A task waiting for its time on the main loop, and the way to call it off.
// Letting go of the Timer leaves the task to run.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace shell {

class Timer {
 public:
  // Returns the timer and the function the platform runs when the time has
  // come: it runs `task` unless the timer was cancelled.
  static std::pair<Timer, std::function<void()>> arm(std::function<void()> task);

  // Any thread. The task will not run unless it has already started; what it
  // holds is let go now.
  void cancel() const;

 private:
  struct State {
    std::mutex mutex;
    std::function<void()> task;
  };
  explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  static std::function<void()> take(State& state);

  std::shared_ptr<State> state_;
};

}  // namespace shell
