/*
 * Keeps a virtual now under one mutex. Each sleeper records its deadline in a multiset and waits
 * on one condition variable, which advance_to and every new sleeper notify. That lets
 * wait_for_sleepers see threads fall asleep and wake_times list their deadlines.
 */
#include "shell/headless/virtual_clock.hpp"

#include <algorithm>

namespace shell::headless {

Clock::TimePoint VirtualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

SleepEnd VirtualClock::sleep_for(Duration duration) {
  std::unique_lock lock(mutex_);
  const TimePoint deadline = now_ + duration;
  // A multiset holds two sleepers with the same deadline, and erasing by iterator removes only
  // this one.
  const auto sleeper = sleepers_.insert(deadline);
  changed_.notify_all();
  changed_.wait(lock, [&] { return interrupted_ || now_ >= deadline; });
  sleepers_.erase(sleeper);
  // An interrupted clock reports Interrupted even to a sleeper whose deadline has also passed.
  return interrupted_ ? SleepEnd::Interrupted : SleepEnd::Elapsed;
}

void VirtualClock::advance_to(TimePoint when) {
  {
    std::lock_guard lock(mutex_);
    now_ = std::max(now_, when);
  }
  changed_.notify_all();
}

void VirtualClock::wait_for_sleepers(std::size_t count) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return sleepers_.size() >= count; });
}

std::vector<Clock::TimePoint> VirtualClock::wake_times() const {
  std::lock_guard lock(mutex_);
  return {sleepers_.begin(), sleepers_.end()};
}

}  // namespace shell::headless
