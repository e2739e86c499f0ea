// ume as a whole process: what it does with its descriptors and signals, and
// how a fatal start-up ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Without stderr the probe starts with descriptor 2 closed. Each situation
// has files of its own: tests run in parallel.
Outcome run_probe(const std::string& situation, bool with_stderr = true) {
  const std::string stem =
      ::testing::TempDir() + "probe-" + std::to_string(getpid()) + "-" + situation;
  const std::string out = stem + ".out";
  const std::string err = stem + ".err";
  const std::string command =
      std::string(UME_PROBE) + " " + situation + " >" + out + (with_stderr ? " 2>" + err : " 2>&-");
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), with_stderr ? slurp(err) : ""};
}

TEST(Process, StartsWithStandardErrorOnDevNullWhenItWasClosed) {
  const Outcome outcome = run_probe("descriptors", false);
  EXPECT_EQ(outcome.status, 0);
  // Descriptor 2 was taken by /dev/null, so a file opened later gets another.
  EXPECT_GT(std::stoi(outcome.out), 2);
}

TEST(Process, AWriteToAClosedPipeFailsInsteadOfEndingTheProcess) {
  const Outcome outcome = run_probe("closed-pipe");
  EXPECT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.out.substr(0, 6), "EPIPE\n");
  const unsigned long ignored =
      std::stoul(outcome.out.substr(outcome.out.find(':') + 1), nullptr, 16);
  EXPECT_EQ(ignored & (1ul << (13 - 1)), 0u) << "SIGPIPE is ignored in a child: " << outcome.out;
}

TEST(Process, FatalStartUpErrorsEndWithStatus101AndOneLine) {
  struct Row {
    const char* situation;
    const char* stderr_text;
  };
  const Row rows[] = {
      {"failing-context",
       "the application context failed during its creation: invalid version \"0.1\": \"0.1\" is "
       "not of the form MAJOR.MINOR.PATCH\n"},
      {"failing-build", "error while running ume desktop: plugin \"sql\" was added twice\n"},
      {"failing-setup", "Failed to setup app: no display\n"},
  };
  for (const Row& row : rows) {
    const Outcome outcome = run_probe(row.situation);
    EXPECT_EQ(outcome.status, 101) << row.situation;
    EXPECT_EQ(outcome.err, row.stderr_text) << row.situation;
  }
  EXPECT_EQ(run_probe("normal").status, 0);
}

}  // namespace
