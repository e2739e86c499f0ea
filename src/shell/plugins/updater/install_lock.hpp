#pragma once
// One install at a time: a process-wide mutex for the threads of this process,
// and an flock'd lock file for other processes installing into the same place.

#include <filesystem>
#include <mutex>

#include "util/result.hpp"
#include "util/unique_fd.hpp"

namespace shell::plugins::updater {

// Held while alive. The lock file stays after release: removing it could let
// a waiter lock a file that no newcomer sees any more.
class InstallLock {
 public:
  // Waits for the mutex, then for the lock on `lock_file` (made if missing).
  static util::Result<InstallLock> acquire(const std::filesystem::path& lock_file);

 private:
  InstallLock(std::unique_lock<std::mutex> in_process, util::UniqueFd file)
      : in_process_(std::move(in_process)), file_(std::move(file)) {}

  // Declared first so that it is released last: the file lock goes with the fd.
  std::unique_lock<std::mutex> in_process_;
  util::UniqueFd file_;
};

}  // namespace shell::plugins::updater
