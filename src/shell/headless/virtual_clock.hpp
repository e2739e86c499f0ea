#pragma once
// Time that stands still until a test moves it on: a thread that sleeps six
// hours wakes as soon as the test says six hours have passed.

#include <cstddef>
#include <set>
#include <vector>

#include "shell/clock.hpp"

namespace shell::headless {

class VirtualClock final : public InterruptibleClock {
 public:
  TimePoint now() const override;
  SleepEnd sleep_for(Duration duration) override;

  // Any thread: moves time on to `when` (never back) and wakes the sleepers
  // whose time has come.
  void advance_to(TimePoint when);
  // Any thread: waits until `count` threads sleep on the clock, so that a test
  // moves time on only once its threads are waiting for it.
  void wait_for_sleepers(std::size_t count);
  // Any thread: when the threads asleep on the clock now are due to wake,
  // earliest first, so that a test reads how long a thread chose to sleep.
  std::vector<TimePoint> wake_times() const;

 private:
  TimePoint now_{};
  std::multiset<TimePoint> sleepers_;  // their wake times
};

}  // namespace shell::headless
