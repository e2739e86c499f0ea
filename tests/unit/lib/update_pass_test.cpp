/*
 * Tests check_and_install_update against a local update service that UpdateScene sets up. Each
 * PassRow describes one state of the service. The parameterized test builds the routes for that
 * row, starts the app, attaches HeardEvents, runs one pass and then checks four things: the
 * outcome variant, the installed executable, the UpdateReadiness version and the update-ready
 * payloads. HeardEvents must exist before the pass runs, or its listener misses the event. A
 * second test checks the requests a successful pass sends: the manifest first, then the archive,
 * each with its Accept header and the running version in User-Agent.
 */
#include "auto_update/update_pass.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "auto_update/update_readiness.hpp"
#include "update_fixture.hpp"

// Rows name only the fields that differ from the usual situation.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ume {
namespace {

using testing::UpdateScene;

// What native listeners of the update-ready event heard.
class HeardEvents {
 public:
  // The listener captures this, so the object must outlive any event that can reach it. Pushes
  // happen under the mutex because the test thread reads the list while events may arrive.
  explicit HeardEvents(const shell::AppHandle& app) {
    app.listen(kUpdateReadyEvent, [this](const shell::Event& event) {
      std::lock_guard lock(mutex_);
      payloads_.push_back(event.payload);
    });
  }
  // Returns a copy taken under the lock, so the caller compares a stable snapshot.
  std::vector<std::string> payloads() const {
    std::lock_guard lock(mutex_);
    return payloads_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> payloads_;
};

// With every default, a row offers 0.2.0 with a 200 archive, signed by the expected key, from the
// first endpoint. A row with neither installed nor error expects NothingToInstall.
struct PassRow {
  const char* what;
  // The service: the manifest's version (nullopt: 204), the archive's status,
  // whether another key signed it, and what the first endpoint answers instead.
  std::optional<std::string> version = "0.2.0";
  int archive_status = 200;
  bool other_key = false;
  // When set, the manifest moves to the fallback path and the first endpoint answers only with
  // this status.
  std::optional<int> primary_status;
  bool no_endpoints = false;
  // Expected: the installed version, or the error's text (a part of it).
  std::optional<std::string> installed;
  std::string error;
};

// Lets gtest name a failing row by its description.
void PrintTo(const PassRow& r, std::ostream* os) { *os << r.what; }

// The running version is 0.1.24, as the User-Agent test shows. So "0.1.24" and "v0.1.3" install
// nothing and report no error, just like a 204.
const PassRow kPassRows[] = {
    {.what = "a newer version", .installed = "0.2.0"},
    {.what = "the first endpoint fails, the fallback answers",
     .primary_status = 500,
     .installed = "0.2.0"},
    {.what = "the service answers 204", .version = std::nullopt},
    {.what = "the same version", .version = "0.1.24"},
    {.what = "an older version", .version = "v0.1.3"},
    {.what = "the archive is not found",
     .archive_status = 404,
     .error = "`Download request failed with status: 404 Not Found`"},
    {.what = "another key signed it", .other_key = true, .error = "Signature was made with key"},
    {.what = "no endpoints",
     .no_endpoints = true,
     .error = "Updater does not have any endpoints set."},
};

// Not named UpdatePass: a unity build may bring the scheduler's type of that name along.
class UpdatePassRun : public ::testing::TestWithParam<PassRow> {};

TEST_P(UpdatePassRun, InstallsOnlyAVerifiedNewerVersionAndTellsThePages) {
  const PassRow& r = GetParam();
  UpdateScene scene;
  // Only used when other_key is set: the archive is then signed by a key the app does not expect.
  const test_fixtures::MinisignSigner other;
  if (r.version) {
    scene.offer(*r.version,
                {.archive_status = r.archive_status, .signer = r.other_key ? &other : nullptr});
  } else {
    // With no version, the manifest path answers a bare 204 and no archive route exists.
    scene.server.set_routes({{testing::kManifestPath, {{"status", 204}}}});
  }
  if (r.primary_status) {
    // Relies on the routes file that offer wrote above. The manifest's route is copied to the
    // fallback path, and the primary path gets a bare status, so only the second endpoint can
    // succeed.
    auto routes = nlohmann::json::parse(std::ifstream(scene.server.dir() / "routes.json"));
    routes[testing::kFallbackPath] = routes[testing::kManifestPath];
    routes[testing::kManifestPath] = {{"status", *r.primary_status}};
    scene.server.set_routes(routes);
  }
  // An empty list (not nullopt) starts the app with no endpoints; nullopt leaves the endpoints to
  // the scene.
  auto ume = scene.start(r.no_endpoints ? std::optional(std::vector<std::string>{}) : std::nullopt);
  const HeardEvents heard(ume->handle());

  const UpdatePassOutcome outcome = check_and_install_update(ume->handle());

  const auto readiness = ume->handle().state().get<UpdateReadiness>()->version();
  if (r.installed) {
    ASSERT_TRUE(std::holds_alternative<InstalledUpdate>(outcome));
    EXPECT_EQ(std::get<InstalledUpdate>(outcome).version, *r.installed);
    EXPECT_EQ(scene.installed(), testing::kNewExecutable);
    EXPECT_EQ(readiness, r.installed);
    // The payload is the version encoded as a JSON string, e.g. 0.2.0 arrives as "0.2.0" with its
    // quotes.
    EXPECT_EQ(heard.payloads(), std::vector<std::string>{"\"" + *r.installed + "\""});
  } else {
    // An empty error means the row expects neither an install nor a failure.
    if (r.error.empty()) {
      EXPECT_TRUE(std::holds_alternative<NothingToInstall>(outcome));
    } else {
      ASSERT_TRUE(std::holds_alternative<FailedUpdate>(outcome));
      EXPECT_THAT(std::get<FailedUpdate>(outcome).error, ::testing::HasSubstr(r.error));
    }
    // "old" is the executable before the pass; a skipped or failed pass must leave it as it was.
    EXPECT_EQ(scene.installed(), "old");
    EXPECT_EQ(readiness, std::nullopt);
    EXPECT_EQ(heard.payloads(), std::vector<std::string>{});
  }
  // Every row, installed or not, must leave no files from the download behind.
  EXPECT_EQ(scene.leftovers(), std::vector<std::string>{});
  ume->handle().exit(0);
}

INSTANTIATE_TEST_SUITE_P(PassRows, UpdatePassRun, ::testing::ValuesIn(kPassRows));

TEST(UpdatePass, AsksWithTheRunningPlatformAndItsOwnHeaders) {
  UpdateScene scene;
  scene.offer("0.2.0");
  auto ume = scene.start();
  ASSERT_TRUE(std::holds_alternative<InstalledUpdate>(check_and_install_update(ume->handle())));

  const auto requests = scene.server.requests();
  // Exactly two requests, in order: the manifest, then the archive, with no retry.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, testing::kManifestPath);
  EXPECT_EQ(requests[0].header_values("Accept"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(requests[1].path, testing::kArchivePath);
  EXPECT_EQ(requests[1].header_values("Accept"),
            std::vector<std::string>{"application/octet-stream"});
  for (const auto& request : requests) {
    // Each request names the running version.
    EXPECT_EQ(request.header_values("User-Agent"), std::vector<std::string>{"ume-updater/0.1.24"});
  }
  ume->handle().exit(0);
}

}  // namespace
}  // namespace ume
