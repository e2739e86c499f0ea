/*
 * Sleeps until a steady-clock deadline unless interrupted; interrupt sets a lasting flag under the
 * mutex and wakes every waiter.
 */
#include "shell/clock.hpp"

namespace shell {

void InterruptibleClock::interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  changed_.notify_all();
}

Clock::TimePoint SystemClock::now() const { return std::chrono::steady_clock::now(); }

SleepEnd SystemClock::sleep_for(Duration duration) {
  // The deadline is fixed before locking, so waiting for the mutex does not lengthen the sleep.
  const TimePoint deadline = now() + duration;
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [&] { return interrupted_; });
  return interrupted_ ? SleepEnd::Interrupted : SleepEnd::Elapsed;
}

}  // namespace shell
