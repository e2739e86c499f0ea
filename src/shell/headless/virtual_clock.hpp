#pragma once
// Time that stands still until a test moves it on: a thread that sleeps six
// hours wakes as soon as the test says six hours have passed.

#include <cstddef>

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

 private:
  TimePoint now_{};
  std::size_t sleepers_ = 0;
};

}  // namespace shell::headless
