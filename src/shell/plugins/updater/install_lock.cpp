/*
 * Serialises installs: acquire takes the process-wide mutex first, then an exclusive flock on the
 * lock file, and hands both to the InstallLock; any early error return drops the unique_lock and
 * so releases the mutex.
 */
#include "shell/plugins/updater/install_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "util/os_error.hpp"

namespace shell::plugins::updater {

namespace {

std::mutex& installs_in_this_process() {
  static std::mutex mutex;
  return mutex;
}

util::Error lock_error(const std::filesystem::path& lock_file, int error) {
  return util::Error{"could not lock " + lock_file.string() + ": " + util::os_error_text(error)};
}

}  // namespace

util::Result<InstallLock> InstallLock::acquire(const std::filesystem::path& lock_file) {
  std::unique_lock in_process(installs_in_this_process());
  util::UniqueFd file(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!file) return lock_error(lock_file, errno);
  int result;
  // A signal during the wait ends flock with EINTR, which is retried; any other failure is
  // returned.
  while ((result = ::flock(file.get(), LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (result != 0) return lock_error(lock_file, errno);
  return InstallLock(std::move(in_process), std::move(file));
}

}  // namespace shell::plugins::updater
