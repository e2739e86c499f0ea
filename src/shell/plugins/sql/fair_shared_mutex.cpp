/*
 * A reader-writer lock built from one mutex and one condition variable. A blocked writer registers
 * as waiting, which stops new readers from entering. A release wakes every waiter, and each one
 * rechecks its own condition.
 */
#include "shell/plugins/sql/fair_shared_mutex.hpp"

namespace shell::plugins::sql {

void FairSharedMutex::lock() {
  std::unique_lock guard(mutex_);
  // The writer is counted before it waits, so readers that arrive later see it and wait too.
  ++waiting_writers_;
  changed_.wait(guard, [this] { return writer_may_enter(); });
  --waiting_writers_;
  writing_ = true;
}

bool FairSharedMutex::try_lock() {
  std::lock_guard guard(mutex_);
  if (!writer_may_enter()) return false;
  // A failed try_lock never counts as waiting, so it does not hold readers back.
  writing_ = true;
  return true;
}

void FairSharedMutex::unlock() {
  {
    std::lock_guard guard(mutex_);
    writing_ = false;
  }
  // Both readers and writers wait on this one condition variable, so all of them are woken.
  changed_.notify_all();
}

void FairSharedMutex::lock_shared() {
  std::unique_lock guard(mutex_);
  changed_.wait(guard, [this] { return reader_may_enter(); });
  ++readers_;
}

bool FairSharedMutex::try_lock_shared() {
  std::lock_guard guard(mutex_);
  if (!reader_may_enter()) return false;
  ++readers_;
  return true;
}

void FairSharedMutex::unlock_shared() {
  bool last;
  {
    std::lock_guard guard(mutex_);
    last = --readers_ == 0;
  }
  // Only the last reader's release notifies the waiters.
  if (last) changed_.notify_all();
}

}  // namespace shell::plugins::sql
