// The map's read-write lock: readers share it, and a waiting writer is not
// held off by readers that come after it.
#include "shell/plugins/sql/fair_shared_mutex.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <shared_mutex>
#include <thread>

namespace shell::plugins::sql {
namespace {

TEST(FairSharedMutex, ReadersShareAndAWriterExcludesEveryone) {
  FairSharedMutex lock;
  std::shared_lock first(lock);
  EXPECT_TRUE(lock.try_lock_shared());
  EXPECT_FALSE(lock.try_lock());
  lock.unlock_shared();
  first.unlock();
  std::unique_lock writer(lock);
  EXPECT_FALSE(lock.try_lock_shared());
  EXPECT_FALSE(lock.try_lock());
}

TEST(FairSharedMutex, AWaitingWriterGoesBeforeLaterReaders) {
  FairSharedMutex lock;
  std::shared_lock reader(lock);
  std::atomic<bool> wrote = false;
  std::thread writer([&] {
    std::unique_lock held(lock);
    wrote = true;
  });
  // Readers are let in until the writer starts waiting; from then on none is,
  // however long the reader already inside stays.
  while (lock.try_lock_shared()) {
    lock.unlock_shared();
    std::this_thread::yield();
  }
  EXPECT_FALSE(wrote);
  reader.unlock();
  writer.join();
  EXPECT_TRUE(wrote);
  EXPECT_TRUE(lock.try_lock_shared());
  lock.unlock_shared();
}

}  // namespace
}  // namespace shell::plugins::sql
