/*
 * Tests install_update_now on a headless ume started by UpdateScene, whose server offers the
 * update. A request sent from the main window is carried through the main thread and the task pool
 * until it has a reply or the platform records a relaunch. The cases cover no update, a successful
 * install, a second call while one runs, a failed call followed by a good one, and failures that
 * answer 400 with the error text. After a failure the restart does not happen, "old" stays
 * installed and nothing is left over.
 */
#include "auto_update/install_update_now.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "auto_update/update_readiness.hpp"
#include "update_fixture.hpp"

namespace ume {
namespace {

using testing::kSite;
using testing::UpdateScene;

// Only sends, without carrying any work, so two calls can be queued before either runs; the
// returned id finds the reply later.
int send_install_now(testing::HeadlessUme& ume) {
  return ume.platform->send_request("main", "install_update_now", nlohmann::json::object(), kSite);
}

// Carries the main thread until the call `id` has an answer or the application
// restarts.
std::optional<shell::headless::Reply> answer_or_restart(testing::HeadlessUme& ume, int id) {
  // There is no timeout here: the loop ends only on a reply or a relaunch.
  while (true) {
    ume.platform->run_pending();
    ume.tasks->run_all();
    // A restart ends the loop, and with it the command's wait: what the page
    // would hear after that never reaches it.
    if (ume.platform->relaunches() > 0) return std::nullopt;
    if (auto reply = ume.platform->reply(id)) return reply;
    // Lets other threads make progress between rounds.
    std::this_thread::yield();
  }
}

// Calls install_update_now from the main window, carried to its answer or
// the restart.
std::optional<shell::headless::Reply> install_now(testing::HeadlessUme& ume) {
  return answer_or_restart(ume, send_install_now(ume));
}

TEST(InstallUpdateNow, RestartsWithoutDownloadingWhenThereIsNoUpdate) {
  UpdateScene scene;
  // With a 204 from the manifest there is no update, so the only request the server sees is the
  // check.
  scene.server.set_routes({{testing::kManifestPath, {{"status", 204}}}});
  auto ume = scene.start();
  EXPECT_FALSE(install_now(*ume).has_value());
  EXPECT_EQ(ume->platform->relaunches(), 1);
  EXPECT_EQ(scene.server.requests().size(), 1u) << "the check only";
  EXPECT_EQ(scene.installed(), "old");
}

TEST(InstallUpdateNow, InstallsThenRestartsLeavingTheReadinessAlone) {
  UpdateScene scene;
  scene.offer("0.2.0");
  auto ume = scene.start();
  EXPECT_FALSE(install_now(*ume).has_value());
  EXPECT_EQ(ume->platform->relaunches(), 1);
  EXPECT_EQ(scene.installed(), testing::kNewExecutable);
  // After the install and restart, the readiness holds no version.
  EXPECT_EQ(ume->handle().state().get<UpdateReadiness>()->version(), std::nullopt);
}

TEST(InstallUpdateNow, ASecondCallWhileOneRunsIsAnsweredAtOnce) {
  UpdateScene scene;
  scene.offer("0.2.0");
  auto ume = scene.start();
  const int first = send_install_now(*ume);
  const int second = send_install_now(*ume);
  // The second call is carried first: it must be answered while the first is still running, before
  // any restart.
  const auto reply = answer_or_restart(*ume, second);
  ASSERT_TRUE(reply) << "the second call ran on to the restart";
  EXPECT_EQ(reply->status, 400);
  EXPECT_EQ(reply->body, nlohmann::json(kInstallAlreadyRunning).dump());

  // The first call then runs on to the restart; a single archive request shows the second call
  // downloaded nothing.
  EXPECT_FALSE(answer_or_restart(*ume, first).has_value());
  EXPECT_EQ(ume->platform->relaunches(), 1);
  EXPECT_EQ(scene.installed(), testing::kNewExecutable);
  EXPECT_EQ(scene.leftovers(), std::vector<std::string>{});
  const auto requests = scene.server.requests();
  EXPECT_EQ(
      std::count_if(requests.begin(), requests.end(),
                    [](const auto& request) { return request.path == testing::kArchivePath; }),
      1)
      << "one download";
}

TEST(InstallUpdateNow, AFailedCallLetsTheNextOneRun) {
  UpdateScene scene;
  // The archive's 404 makes this call fail; the offer is then replaced with one that serves the
  // archive, and the next call installs with one relaunch.
  scene.offer("0.2.0", {.archive_status = 404});
  auto ume = scene.start();
  const auto failed = install_now(*ume);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->body, "\"`Download request failed with status: 404 Not Found`\"");

  scene.offer("0.2.0");
  EXPECT_FALSE(install_now(*ume).has_value());
  EXPECT_EQ(ume->platform->relaunches(), 1);
  EXPECT_EQ(scene.installed(), testing::kNewExecutable);
}

struct FailedCall {
  const char* name;
  testing::UpdateOffer offer;
  std::string error;
};

// Lets gtest print the case name for a failing parameter instead of the struct's raw bytes.
void PrintTo(const FailedCall& c, std::ostream* os) { *os << c.name; }

class FailedInstallNow : public ::testing::TestWithParam<FailedCall> {};

TEST_P(FailedInstallNow, AnswersTheErrorTextAndDoesNotRestart) {
  UpdateScene scene;
  scene.offer("0.2.0", GetParam().offer);
  auto ume = scene.start();
  const auto reply = install_now(*ume);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 400);
  EXPECT_EQ(reply->body, nlohmann::json(GetParam().error).dump());
  EXPECT_EQ(ume->platform->relaunches(), 0);
  EXPECT_EQ(scene.installed(), "old");
  EXPECT_EQ(scene.leftovers(), std::vector<std::string>{});
}

// The name generator uses each case's name as the test suffix, for example ArchiveNotFound.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedInstallNow,
    ::testing::Values(FailedCall{"ArchiveNotFound",
                                 {.archive_status = 404},
                                 "`Download request failed with status: 404 Not Found`"},
                      // It would not start after the restart, and nothing would undo the install.
                      FailedCall{"ExecutableThatCannotRun",
                                 {.executable_mode = 0644},
                                 "the update archive's ume.app/bin/ume cannot be run by this user: "
                                 "Permission denied (os error 13)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ume
