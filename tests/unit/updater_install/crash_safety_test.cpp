// An install killed at any moment leaves the bundle folder whole, holding
// exactly the old tree or exactly the new one, and the next install succeeds.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "file_tree.hpp"
#include "install_scene.hpp"
#include "shell/plugins/updater/bundle_install.hpp"

namespace updater_install_test {
namespace {

using shell::plugins::updater::install_update_archive;

// One helper run: its raw waitpid status and every complete line it printed, in order.
struct HelperRun {
  int wait_status;
  std::vector<std::string> moments;  // as the helper printed them
};

// Spawns the helper with its stdout on a pipe, reads the pipe to end of file, then reaps the
// child. Reading before waitpid keeps a helper that fills the pipe from blocking forever.
HelperRun run_helper(const InstallScene& scene, const fs::path& archive, int kill_at) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string bundle = scene.bundle().string();
  std::string archive_path = archive.string();
  std::string kill_text = std::to_string(kill_at);
  char* argv[] = {const_cast<char*>(UME_CRASH_INSTALL_HELPER), bundle.data(), archive_path.data(),
                  kill_text.data(), nullptr};
  pid_t pid;
  int spawned = posix_spawn(&pid, UME_CRASH_INSTALL_HELPER, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    throw std::runtime_error("could not start the helper");
  }
  std::string output;
  char buffer[4096];
  // A read of 0 means every writer is gone, even after SIGKILL. EINTR is retried, and any other
  // error keeps what was read so far.
  for (ssize_t size; (size = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (size < 0 && errno == EINTR) continue;
    if (size < 0) break;
    output.append(buffer, static_cast<std::size_t>(size));
  }
  ::close(out[0]);
  HelperRun run{};
  ::waitpid(pid, &run.wait_status, 0);
  // Only text ended by '\n' becomes a moment; an unfinished last line is dropped.
  for (std::size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos;
       start = end + 1) {
    run.moments.push_back(output.substr(start, end - start));
  }
  return run;
}

bool any_starts_with(const std::vector<std::string>& moments, std::string_view prefix) {
  return std::any_of(moments.begin(), moments.end(),
                     [&](const std::string& moment) { return moment.starts_with(prefix); });
}

TEST(CrashSafety, KilledAtAnyMomentTheBundleIsOldOrNewAndTheNextInstallSucceeds) {
  const std::vector<std::uint8_t> archive = new_bundle_archive();
  InstallScene archive_home;
  fs::path archive_file = archive_home.root() / "update.tar.gz";
  std::ofstream(archive_file, std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()),
             static_cast<std::streamsize>(archive.size()));

  // An install left alone names every moment there is to kill it at.
  InstallScene reference;
  const FileTree old_tree = read_tree(reference.bundle());
  // The helper counts from 1, so kill_at 0 never matches and the install runs to the end.
  HelperRun whole = run_helper(reference, archive_file, 0);
  ASSERT_TRUE(WIFEXITED(whole.wait_status) && WEXITSTATUS(whole.wait_status) == 0);
  ASSERT_EQ(read_tree(reference.bundle()), kNewTree);
  const auto swap = std::find(whole.moments.begin(), whole.moments.end(), "swap");
  ASSERT_NE(swap, whole.moments.end());
  ASSERT_TRUE(any_starts_with({whole.moments.begin(), swap}, "unpacked "));
  ASSERT_TRUE(any_starts_with({swap, whole.moments.end()}, "remove "));
  // The 1-based number of the "swap" moment. For moments [unpacked a, swap, remove x], swap is at
  // index 1, giving 2: kills at 1 or 2 expect the old tree, and a kill at 3 expects the new one.
  const std::size_t last_moment_before_exchange = swap - whole.moments.begin() + 1;

  // Each run gets a fresh scene, so every kill point starts from the same old bundle.
  for (std::size_t kill_at = 1; kill_at <= whole.moments.size(); ++kill_at) {
    SCOPED_TRACE("killed at moment " + std::to_string(kill_at) + ": " + whole.moments[kill_at - 1]);
    InstallScene scene;
    HelperRun killed = run_helper(scene, archive_file, static_cast<int>(kill_at));
    // A normal exit here would mean moment kill_at was never reached.
    ASSERT_TRUE(WIFSIGNALED(killed.wait_status) && WTERMSIG(killed.wait_status) == SIGKILL);
    EXPECT_EQ(read_tree(scene.bundle()),
              kill_at <= last_moment_before_exchange ? old_tree : kNewTree);

    // Runs in-process over whatever the killed install left behind. It must finish with the new
    // tree, no stray entries and the lock free.
    auto status = install_update_archive(scene.location(), archive);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(read_tree(scene.bundle()), kNewTree);
    EXPECT_TRUE(scene.left_nothing_behind());
  }
}

}  // namespace
}  // namespace updater_install_test
