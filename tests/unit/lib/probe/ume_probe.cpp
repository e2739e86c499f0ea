// ume's start-up on the headless backend, as a whole process, for the tests
// that must see exit statuses, standard error and signals. The first argument
// names the situation.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../harness.hpp"
#include "shell/plugins/sql.hpp"
#include "shell/process_entry.hpp"

namespace {

int report_descriptors() {
  const int fd = open("/dev/null", O_RDONLY);
  std::fprintf(stderr, "a diagnostic line\n");
  std::printf("%d\n", fd);
  return 0;
}

int write_to_closed_pipe() {
  int ends[2];
  if (pipe(ends) != 0) return 2;
  close(ends[0]);
  const ssize_t written = write(ends[1], "x", 1);
  std::printf("%s\n", written == -1 && errno == EPIPE ? "EPIPE" : "no error");
  std::fflush(stdout);
  // A program started from here sees SIGPIPE at its default again.
  return std::system("grep SigIgn /proc/self/status");
}

int start(const std::string& situation) {
  ume::RunInputs inputs;
  auto platform = std::make_unique<shell::headless::HeadlessPlatform>();
  if (situation == "failing-setup") {
    platform->fail(shell::headless::Operation::CreateWindow, "no display");
  }
  inputs.platform = std::move(platform);
  inputs.tasks = std::make_unique<shell::headless::ManualTaskPool>();
  inputs.values = ume::testing::test_values();
  if (situation == "failing-context") inputs.values.version = "0.1";
  if (situation == "failing-build") {
    inputs.before_build = [](shell::AppBuilder& builder) {
      builder.plugin(shell::plugins::sql_plugin(nullptr).value());
    };
  }
  return ume::run(std::move(inputs));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string situation = argc > 1 ? argv[1] : "";
  return shell::run_process([&] {
    if (situation == "descriptors") return report_descriptors();
    if (situation == "closed-pipe") return write_to_closed_pipe();
    return start(situation);
  });
}
