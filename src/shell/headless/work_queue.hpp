#pragma once
// Work a test runs when it chooses to, in the order it was queued.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace shell::headless {

// Work waiting for the test to run it; safe to fill from any thread.
class WorkQueue {
 public:
  // false, with the work dropped, once the queue is closed.
  bool push(std::function<void()> work);
  // Runs the queued work, and the work it queues, until none is left.
  void drain();
  std::size_t size() const;
  // Drops the work still waiting and refuses more.
  void close();
  bool closed() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> work_;
  bool closed_ = false;
};

}  // namespace shell::headless
