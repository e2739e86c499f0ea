#include "shell/process_entry.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace shell {

namespace {

std::string& recorded_executable() {
  static std::string path;
  return path;
}

void reopen_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened == -1) std::abort();
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void ignore_broken_pipes(int) {}

// A caught signal, unlike an ignored one, is back to its default in every
// program this process starts.
void make_broken_pipes_errors() {
  struct sigaction action {};
  action.sa_handler = ignore_broken_pipes;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGPIPE, &action, nullptr) != 0) {
    std::fprintf(stderr, "fatal runtime error: failed to handle SIGPIPE: %s\n",
                 std::strerror(errno));
    std::abort();
  }
}

void record_executable() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) recorded_executable().assign(path, static_cast<std::size_t>(length));
}

}  // namespace

int run_process(std::function<int()> body) {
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

void relaunch_process() {
  std::fflush(nullptr);
  const std::string& path = executable_path();
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  execv(path.c_str(), argv);
  exit_fatal("failed to restart " + path + ": " + std::strerror(errno));
}

}  // namespace shell
