#pragma once
// A read-write lock that lets a waiting writer in before any reader that comes
// after it, so that a steady stream of readers cannot hold a writer off forever
// (glibc's std::shared_mutex prefers readers). Meets SharedMutex for
// std::unique_lock and std::shared_lock.

#include <condition_variable>
#include <mutex>

namespace shell::plugins::sql {

class FairSharedMutex {
 public:
  void lock();
  bool try_lock();
  void unlock();
  void lock_shared();
  bool try_lock_shared();
  void unlock_shared();

 private:
  bool reader_may_enter() const { return !writing_ && waiting_writers_ == 0; }
  bool writer_may_enter() const { return !writing_ && readers_ == 0; }

  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned readers_ = 0;
  unsigned waiting_writers_ = 0;
  bool writing_ = false;
};

}  // namespace shell::plugins::sql
