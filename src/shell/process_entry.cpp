/*
 * Prepares the process before the application's body runs and provides its ways to end or restart.
 * run_process reopens any closed standard descriptor, installs the SIGPIPE handler and keeps
 * /proc/self/exe's target in a function-local static. executable_path and start_process_again read
 * that static later.
 */
#include "shell/process_entry.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/os_error.hpp"

extern char** environ;

namespace shell {

namespace {

std::string& recorded_executable() {
  static std::string path;
  return path;
}

void reopen_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // Only a descriptor that fcntl reports as EBADF is reopened; an open one, or one giving
    // another error, is left alone.
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened == -1) std::abort();
    // The loop goes upward, so the lower descriptors are open by now and open normally returns fd
    // itself; any other number is moved onto fd.
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void ignore_broken_pipes(int) {}

void record_executable() {
  char path[PATH_MAX];
  // readlink writes no terminator, so the length sets the size; on failure the path stays empty.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) recorded_executable().assign(path, static_cast<std::size_t>(length));
}

}  // namespace

// A caught signal, unlike an ignored one, is back to its default in every
// program this process starts.
void make_broken_pipes_errors() {
  struct sigaction action {};
  action.sa_handler = ignore_broken_pipes;
  sigemptyset(&action.sa_mask);
  // SA_RESTART restarts a slow system call that the signal interrupts, rather than failing it with
  // EINTR.
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGPIPE, &action, nullptr) != 0) {
    std::fprintf(stderr, "fatal runtime error: failed to handle SIGPIPE: %s\n",
                 std::strerror(errno));
    std::abort();
  }
}

int run_process(std::function<int()> body) {
  // Descriptors come first: with 2 closed, a later open could take it, and stderr text would go
  // into that file.
  reopen_closed_standard_descriptors();
  make_broken_pipes_errors();
  record_executable();
  return body();
}

const std::string& executable_path() { return recorded_executable(); }

void exit_fatal(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(nullptr);
  std::exit(kFatalExitStatus);
}

// The new process starts as from a shell: no signal blocked or ignored, whatever
// the libraries of this one did to its own.
util::Status start_process_again() {
  // Flushed so that output this process has buffered comes before the new process's own.
  std::fflush(nullptr);
  const std::string& path = executable_path();
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  // An empty mask unblocks every signal, and the full set given to setsigdefault resets every
  // handled or ignored one.
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  const int error = posix_spawn(&child, path.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    return util::Error{"failed to restart " + path + ": " + util::os_error_text(error)};
  }
  return util::ok_status();
}

}  // namespace shell
