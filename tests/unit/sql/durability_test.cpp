// A writer killed with SIGKILL in the middle of its transactions leaves a
// sound database holding every row it had reported committed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "shell/plugins/sql/sqlite_connection.hpp"
#include "temp_folder.hpp"

extern char** environ;

namespace shell::plugins::sql {
namespace {

using nlohmann::json;

TEST(SqlDurability, AKilledWriterLosesNoCommittedRowAndLeavesASoundFile) {
  test_fixtures::TempFolder folder;
  std::string file = (folder / "rows.sqlite").string();
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(UME_SQL_DURABILITY_WRITER), file.data(), nullptr};
  pid_t pid;
  const int spawned =
      posix_spawn(&pid, UME_SQL_DURABILITY_WRITER, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ASSERT_EQ(spawned, 0);

  // Kill it once it has committed a good number of rows, then read what it
  // reported before dying.
  FILE* reports = ::fdopen(out[0], "r");
  long last_reported = 0;
  bool killed = false;
  for (long n; std::fscanf(reports, "%ld", &n) == 1;) {
    EXPECT_EQ(n, last_reported + 1);
    last_reported = n;
    if (!killed && n == 300) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
  }
  std::fclose(reports);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer stopped itself";
  ASSERT_GE(last_reported, 300);

  auto connection = SqliteConnection::open(file, std::chrono::milliseconds(5000));
  ASSERT_TRUE(connection.ok()) << connection.error();
  EXPECT_EQ(*connection->select("PRAGMA integrity_check", nullptr),
            R"([{"integrity_check":"ok"}])");
  EXPECT_EQ(*connection->select("SELECT count(*) AS n FROM rows WHERE n <= ?",
                                json::array({last_reported})),
            json::array({{{"n", last_reported}}}).dump());
}

}  // namespace
}  // namespace shell::plugins::sql
