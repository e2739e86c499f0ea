#pragma once
// Time as threads see it: a steady clock and a sleep that the platform cuts
// short when its event loop ends, so that no sleeper outlives the loop
// unawares. The desktop backend runs on the system's steady clock; the
// headless one on virtual time that tests move on.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace shell {

enum class SleepEnd { Elapsed, Interrupted };

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  // Any thread.
  virtual TimePoint now() const = 0;
  // Any thread: waits until `duration` has passed, or returns Interrupted as
  // soon as the event loop has ended (at once when it already has).
  virtual SleepEnd sleep_for(Duration duration) = 0;
};

// What both clocks share: the interruption, which is for good.
class InterruptibleClock : public Clock {
 public:
  // Any thread: wakes every sleeper, now and to come.
  void interrupt();

 protected:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool interrupted_ = false;
};

class SystemClock final : public InterruptibleClock {
 public:
  TimePoint now() const override;
  SleepEnd sleep_for(Duration duration) override;
};

}  // namespace shell
