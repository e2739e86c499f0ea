/*
 * Drives the native app-icon commands through a headless ume started by IconScene. It checks the
 * JSON status text, the picture the backend shows, the saved choice file under the data folder and
 * the folder icon the backend was given for the bundle. Most tests send set_native_app_icon
 * through ume->call and compare a Shown snapshot taken before and after, so a refused call must
 * leave all three unchanged. Other tests call set_native_app_icon and
 * apply_app_icon_on_main_thread directly with hand-built requests and answer channels. They run
 * worker tasks on their own threads to cover a stopped event loop, a call made off the main thread
 * and overlapping calls.
 */
#include "app_icon/app_icon_commands.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "app_icon/apply_app_icon.hpp"
#include "app_icon/bundle_icon.hpp"
#include "icon_scene.hpp"

namespace ume {
namespace {

using testing::IconScene;
using testing::kSite;
using testing::read_bytes;
using testing::write_bytes;

TEST(AppIconStatus, IsWrittenSupportedFirstWithoutWhiteSpace) {
  // The status is written with supported first and no white space; current is null when no choice
  // is saved, and quotes and newlines inside a name are JSON-escaped, as the third row shows.
  EXPECT_EQ(write_app_icon_status({true, std::nullopt}), R"({"supported":true,"current":null})");
  EXPECT_EQ(write_app_icon_status({true, "moss"}), R"({"supported":true,"current":"moss"})");
  EXPECT_EQ(write_app_icon_status({false, "a\"b\n"}), R"({"supported":false,"current":"a\"b\n"})");
}

// Builds the argument object {"iconName": name}; passing nullptr gives an explicit JSON null,
// which the commands treat the same as leaving the key out.
nlohmann::json set_icon(const nlohmann::json& name) { return {{"iconName", name}}; }

// What the application shows and keeps.
struct Shown {
  // Taken from the backend's app_icon(); expect_same compares it by presence and rgba pixels only.
  std::optional<shell::Image> icon;
  std::optional<std::string> choice;       // the file's bytes
  std::optional<std::string> bundle_icon;  // the folder icon the backend was told of
};

// Snapshots the three kinds of state: choice stays empty when the saved file does not exist, and
// bundle_icon stays empty unless folder_icons has an entry keyed by the bundle path's string.
Shown shown(const IconScene& scene, const testing::HeadlessUme& ume) {
  Shown now{ume.platform->app_icon(), std::nullopt, std::nullopt};
  if (std::filesystem::exists(scene.choice)) now.choice = read_bytes(scene.choice);
  const auto& folders = ume.platform->folder_icons();
  if (const auto found = folders.find(scene.bundle.string()); found != folders.end()) {
    now.bundle_icon = found->second;
  }
  return now;
}

// Two icons with equal pixels count as the same; `what` labels each failure with the case being
// checked.
void expect_same(const Shown& now, const Shown& before, const char* what) {
  EXPECT_EQ(now.icon.has_value(), before.icon.has_value()) << what;
  if (now.icon && before.icon) {
    EXPECT_EQ(now.icon->rgba, before.icon->rgba) << what;
  }
  EXPECT_EQ(now.choice, before.choice) << what;
  EXPECT_EQ(now.bundle_icon, before.bundle_icon) << what;
}

// Setting moss answers 200 with the new status and shows moss's one-pixel picture. It saves the
// bare name with no newline and copies the image into the bundle as kBundleIconFile. It also
// writes a .directory entry whose Icon line points at that copy.
TEST(SetNativeAppIcon, ShowsTheIconThenSavesItAndSetsTheBundlesIcon) {
  IconScene scene;
  const auto ume = scene.start();
  const auto reply = ume->call("main", "set_native_app_icon", kSite, set_icon("moss"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, R"({"supported":true,"current":"moss"})");
  EXPECT_EQ(ume->platform->app_icon()->rgba, scene.picture_of("moss").rgba);
  EXPECT_EQ(read_bytes(scene.choice), "moss");
  const auto copy = scene.bundle / kBundleIconFile;
  EXPECT_EQ(read_bytes(copy), "png of moss");
  EXPECT_EQ(read_bytes(scene.bundle / ".directory"),
            "[Desktop Entry]\nIcon=" + copy.string() + "\n");
  // The backend is told of the copy inside the bundle, not of the resource image it was made from.
  EXPECT_EQ(shown(scene, *ume).bundle_icon, copy.string());
  EXPECT_EQ(ume->call("main", "native_app_icon_status", kSite).body,
            R"({"supported":true,"current":"moss"})");

  // The same name again writes the file again.
  write_bytes(scene.choice, "moss\n");
  // The trailing newline planted just above is what proves the rewrite: had an unchanged name been
  // skipped, the file would still read moss with its newline.
  EXPECT_EQ(ume->call("main", "set_native_app_icon", kSite, set_icon("moss")).status, 200);
  EXPECT_EQ(read_bytes(scene.choice), "moss");
}

TEST(SetNativeAppIcon, WithoutANameGivesBackTheDefaultIconAndRemovesTheRest) {
  // Both an explicit null and an empty object count as no name.
  for (const nlohmann::json& args : {set_icon(nullptr), nlohmann::json::object()}) {
    IconScene scene;
    const auto ume = scene.start();
    const auto default_icon = ume->platform->app_icon();
    // A name is set first so that there is a copy, a .directory file and a saved choice for the
    // nameless call to remove.
    ASSERT_EQ(ume->call("main", "set_native_app_icon", kSite, set_icon("village")).status, 200);
    const auto reply = ume->call("main", "set_native_app_icon", kSite, args);
    EXPECT_EQ(reply.body, R"({"supported":true,"current":null})") << args;
    // The picture captured right after start-up must be shown again, with no saved file and no
    // folder icon registered.
    expect_same(shown(scene, *ume), {default_icon, std::nullopt, std::nullopt}, "default");
    EXPECT_FALSE(std::filesystem::exists(scene.bundle / kBundleIconFile));
    EXPECT_FALSE(std::filesystem::exists(scene.bundle / ".directory"));
    EXPECT_EQ(ume->call("main", "native_app_icon_status", kSite).body,
              R"({"supported":true,"current":null})");
  }
}

// Each row must fail with 400 and exactly its error text while leaving the snapshot unchanged. The
// two rows that beat a missing bundle show that the argument's type and the name are checked
// before the bundle is looked for.
TEST(SetNativeAppIcon, RefusesInItsOrderAndChangesNothingBeforeTheIconIsShown) {
  const struct {
    const char* what;
    nlohmann::json args;
    std::string error;
    // Runs on the scene before ume starts, e.g. removing an image file or marking a name corrupt
    // so the backend does not know its file as a picture.
    std::function<void(IconScene&)> prepare = nullptr;
    bool outside_bundle = false;
  } rows[] = {
      {"a number", set_icon(5),
       "invalid args `iconName` for command `set_native_app_icon`: expected a string or null"},
      {"a number beats a missing bundle", set_icon(5),
       "invalid args `iconName` for command `set_native_app_icon`: expected a string or null",
       nullptr, true},
      {"empty", set_icon(""), "app_icon_invalid_name"},
      {"capitalised", set_icon("Rose"), "app_icon_invalid_name"},
      {"a path", set_icon("../app-icons/rose"), "app_icon_invalid_name"},
      {"a bad name beats a missing bundle", set_icon("Rose"), "app_icon_invalid_name", nullptr,
       true},
      {"outside a bundle", set_icon("rose"),
       "app_icon_no_resource_dir:the executable /nowhere/ume is not inside an .app folder", nullptr,
       true},
      {"missing image", set_icon("rose"), "app_icon_missing_asset",
       [](IconScene& s) { std::filesystem::remove(s.image("rose")); }},
      {"no image", set_icon("giant"), "app_icon_unreadable_asset",
       [](IconScene& s) { s.corrupt.insert("giant"); }},
  };
  for (const auto& row : rows) {
    IconScene scene;
    // Must run before start, because start_from builds the backend's file table from the scene's
    // images and its corrupt set.
    if (row.prepare) row.prepare(scene);
    const auto ume = row.outside_bundle ? scene.start_from("/nowhere/ume") : scene.start();
    // Inside a bundle moss is set first, so an unchanged snapshot also shows that the refused call
    // neither undid nor replaced an earlier choice.
    if (!row.outside_bundle) {
      ASSERT_EQ(ume->call("main", "set_native_app_icon", kSite, set_icon("moss")).status, 200);
    }
    // Taken after the setup call, so any change made by the refused call shows up as a difference.
    const Shown before = shown(scene, *ume);
    const auto reply = ume->call("main", "set_native_app_icon", kSite, row.args);
    EXPECT_EQ(reply.status, 400) << row.what;
    // The error body is a JSON string, so it is compared after parsing.
    EXPECT_EQ(reply.json(), row.error) << row.what;
    expect_same(shown(scene, *ume), before, row.what);
  }
}

// The data path is a plain file, so saving the choice fails with the system's not-a-directory
// text. The reply still comes after the new picture is shown, and the status reports no current
// name because nothing was saved.
TEST(SetNativeAppIcon, AFailedSaveIsAnsweredWhileTheNewIconIsShown) {
  IconScene scene;
  write_bytes(scene.data, "a file where the data folder should be");
  const auto ume = scene.start();
  const auto reply = ume->call("main", "set_native_app_icon", kSite, set_icon("stones"));
  EXPECT_EQ(reply.json(), "app_icon_save_failed:Not a directory (os error 20)");
  EXPECT_EQ(ume->platform->app_icon()->rgba, scene.picture_of("stones").rgba);
  EXPECT_EQ(ume->call("main", "native_app_icon_status", kSite).body,
            R"({"supported":true,"current":null})");
}

// The backend is made to fail when setting a folder icon, yet the call answers 200. The copy
// inside the bundle is written and the choice is saved; only folder_icons stays empty.
TEST(SetNativeAppIcon, ABundleThatRefusesItsIconStillAnswersSuccess) {
  IconScene scene;
  const auto ume = scene.start();
  ume->platform->fail(shell::headless::Operation::SetFolderIcon, "no metadata here");
  EXPECT_EQ(ume->call("main", "set_native_app_icon", kSite, set_icon("arcane")).status, 200);
  EXPECT_EQ(ume->platform->app_icon()->rgba, scene.picture_of("arcane").rgba);
  EXPECT_EQ(read_bytes(scene.bundle / kBundleIconFile), "png of arcane");
  EXPECT_TRUE(ume->platform->folder_icons().empty());
  EXPECT_EQ(read_bytes(scene.choice), "arcane");
}

// Called from a worker as the command table would, with the answer caught.
struct DirectCall {
  // Guards answer, which the responder may fill on a worker thread; the test reads it only after
  // joining that worker.
  std::mutex mutex;
  // Status and body of the single reply; empty until the responder runs.
  std::optional<std::pair<int, std::string>> answer;

  // Builds a set_native_app_icon request from window and webview main, passing the arguments as
  // their JSON text; its responder stores the reply under the mutex.
  shell::InvokeRequest request(nlohmann::json args) {
    return {"set_native_app_icon",
            *shell::IpcArguments::from_text(args.dump()),
            "main",
            "main",
            shell::Responder([this](int status, std::string body) {
              std::lock_guard lock(mutex);
              answer.emplace(status, std::move(body));
            }),
            std::nullopt};
  }
};

// The handle is told to exit before the call, so the command's work cannot be dispatched to the
// main thread. When the worker runs the queued task, it answers with the dispatch failure and no
// choice file appears.
TEST(SetNativeAppIcon, AfterTheEventLoopTheDispatchFails) {
  IconScene scene;
  const auto ume = scene.start();
  auto app = ume->handle();
  app.exit(0);
  DirectCall call;
  set_native_app_icon(app, call.request(set_icon("moss")));
  std::thread worker([&] { ume->tasks->run_all(); });
  worker.join();
  ASSERT_TRUE(call.answer);
  // The stored body is the JSON-encoded error string, hence the escaped quotes around it.
  EXPECT_EQ(call.answer->second, "\"app_icon_dispatch_failed:the event loop is not running\"");
  EXPECT_FALSE(std::filesystem::exists(scene.choice));
}

// A task built by apply_app_icon_on_main_thread but run on another thread answers
// app_icon_not_main_thread and leaves the backend's change count unchanged. A task that is built
// and dropped without running sends no answer, so receive gives an empty result.
TEST(ApplyOnMainThread, ElsewhereAppliesNothingAndUnrunAnswersNothing) {
  IconScene scene;
  const auto ume = scene.start();
  const auto before = ume->platform->app_icon_changes();
  shell::OneAnswer<util::Status> elsewhere;
  // The task is moved into the thread's lambda, so it runs off the main thread.
  std::thread([task = apply_app_icon_on_main_thread(ume->handle(), scene.image("moss").string(),
                                                    elsewhere.sender())] {
    task();
  }).join();
  const auto outcome = elsewhere.receive();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->error(), "app_icon_not_main_thread");
  EXPECT_EQ(ume->platform->app_icon_changes(), before);

  shell::OneAnswer<util::Status> dropped;
  (void)apply_app_icon_on_main_thread(ume->handle(), std::nullopt, dropped.sender());
  EXPECT_FALSE(dropped.receive());
}

// Twenty-four calls cycle through the names and are carried out by four workers while the main
// thread runs what they post. Whatever order they finish in, the saved choice and the shown
// picture must both match the last call sent.
TEST(SetNativeAppIcon, OverlappingCallsLeaveTheShownIconSaved) {
  IconScene scene;
  const auto ume = scene.start();
  constexpr int kCalls = 24;
  std::vector<int> requests;
  requests.reserve(kCalls);
  for (int i = 0; i < kCalls; ++i) {
    // send_request returns an id, which is later used to look up that call's reply.
    requests.push_back(ume->platform->send_request(
        "main", "set_native_app_icon", set_icon(kAppIconNames[i % kAppIconNames.size()]), kSite));
  }
  // Workers take the calls while the main thread carries out what they post.
  std::atomic<bool> done{false};
  constexpr int kWorkers = 4;
  std::vector<std::thread> workers;
  workers.reserve(kWorkers);
  for (int w = 0; w < kWorkers; ++w) {
    // Each worker keeps draining the task queue until done is set, so tasks posted by other calls
    // are picked up.
    workers.emplace_back([&] {
      while (!done) ume->tasks->run_all();
    });
  }
  // Counts as answered only when the backend holds a reply for every id sent.
  const auto all_answered = [&] {
    for (const int id : requests) {
      if (!ume->platform->reply(id)) return false;
    }
    return true;
  };
  while (!all_answered()) ume->platform->run_pending();
  // Set only after every reply exists, so workers are stopped only after the last task has
  // answered.
  done = true;
  for (auto& worker : workers) worker.join();
  // The last request sent was i = 23; with ten names, 23 % 10 = 3 picks the fourth entry of
  // kAppIconNames.
  const std::string last(kAppIconNames[23 % kAppIconNames.size()]);
  EXPECT_EQ(read_bytes(scene.choice), last);
  EXPECT_EQ(ume->platform->app_icon()->rgba, scene.picture_of(last).rgba);
}

}  // namespace
}  // namespace ume
