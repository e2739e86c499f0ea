/*
 * Tests install_update_archive, which unpacks a .tar.gz into a staging folder and swaps it in for
 * the bundle, and bundle_of_executable, which finds the .app folder around an executable. Each
 * install test runs in an InstallScene and checks the status, the bundle tree afterwards and
 * left_nothing_behind. AcceptedArchive and RefusedArchive are tables of archives built with
 * UpdateArchiveBuilder; a refused archive must leave the bundle exactly as before and give an
 * exact message. Other tests use the callback that receives named moments of an install, either to
 * break the swap or to record the order of two concurrent installs. They also check that the lock
 * file serializes installs across threads and processes.
 */
#include "shell/plugins/updater/bundle_install.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "file_tree.hpp"
#include "install_scene.hpp"
#include "update_archive_builder.hpp"

namespace updater_install_test {
namespace {

using shell::plugins::updater::bundle_of_executable;
using shell::plugins::updater::install_update_archive;
using shell::plugins::updater::InstallLimits;
using shell::plugins::updater::kSwapFailed;
using test_fixtures::UpdateArchiveBuilder;
using Special = UpdateArchiveBuilder::Special;

// Taken from a default InstallLimits, so the tables pass the installer's own default unless a case
// sets a smaller limit.
constexpr std::uint64_t kDefaultLimit = InstallLimits{}.max_unpacked_bytes;

TEST(BundleInstall, SwapsTheNewTreeInAndRemovesTheOld) {
  InstallScene scene;
  auto status = install_update_archive(scene.location(), new_bundle_archive());
  ASSERT_TRUE(status.ok()) << status.error();
  // The whole tree must equal kNewTree, so nothing from the old bundle may remain beside the new
  // files.
  EXPECT_EQ(read_tree(scene.bundle()), kNewTree);
  EXPECT_TRUE(scene.left_nothing_behind());
}

TEST(BundleInstall, RemovesWhatAKilledInstallLeftBeforeStaging) {
  InstallScene scene;
  // 0500 takes write permission away from locked, so its file cannot be deleted until that
  // permission is restored. The install must still succeed and leave nothing behind.
  write_file(scene.staging() / "bin/ume", "half written", fs::perms(0755));
  write_file(scene.staging() / "locked/file", "in a read-only folder", fs::perms(0644));
  fs::permissions(scene.staging() / "locked", fs::perms(0500));
  auto status = install_update_archive(scene.location(), new_bundle_archive());
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(read_tree(scene.bundle()), kNewTree);
  EXPECT_TRUE(scene.left_nothing_behind());
}

// executable is the content bin/ume must have after the install. It differs from kNewExecutable
// only in the ELF case.
struct AcceptedCase {
  const char* name;
  UpdateArchiveBuilder archive;
  std::uint64_t max_unpacked_bytes = kDefaultLimit;
  std::string executable = kNewExecutable;
};

// Names a failing case instead of printing its builder.
void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.name; }

class AcceptedArchive : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedArchive, Installs) {
  InstallScene scene;
  auto status = install_update_archive(scene.location(), GetParam().archive.tar_gz(),
                                       InstallLimits{GetParam().max_unpacked_bytes});
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(contents(scene.bundle() / "bin/ume"), GetParam().executable);
  EXPECT_TRUE(scene.left_nothing_behind());
}

// An archive that starts with the executable a bundle needs, so that each
// refusal below comes from the entry after it.
UpdateArchiveBuilder app(std::string top = "ume.app") {
  return UpdateArchiveBuilder().file(top + "/bin/ume", kNewExecutable, 0755);
}

// ExactlyAtTheSizeLimit unpacks kNewExecutable.size() + (1000 - kNewExecutable.size()) = 1000
// bytes under a 1000-byte limit, so the limit is inclusive. A link to .. from bin lands on the
// .app folder itself, which counts as inside. Leading ./ entries are accepted, and so is a folder
// entry listed after its files. Any stem before .app serves as the top folder. Owner-only execute
// permission is enough for the user running the install.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedArchive,
    testing::Values(
        AcceptedCase{"AnyStemBeforeDotApp", app("Other.app")},
        AcceptedCase{"PathsFromTheArchiveRoot",
                     UpdateArchiveBuilder()
                         .folder("./")
                         .folder("./ume.app/")
                         .file("./ume.app/bin/ume", kNewExecutable, 0755)},
        AcceptedCase{"FolderListedAfterItsContent", app().folder("ume.app/bin/")},
        AcceptedCase{"LinkToTheAppFolderItself", app().symlink("ume.app/bin/top", "..")},
        AcceptedCase{"ExactlyAtTheSizeLimit",
                     app().file("ume.app/data", std::string(1000 - kNewExecutable.size(), 'x')),
                     1000},
        AcceptedCase{"ElfExecutable",
                     UpdateArchiveBuilder().file("ume.app/bin/ume", kNewElfExecutable, 0755),
                     kDefaultLimit, kNewElfExecutable},
        AcceptedCase{"ExecutableForItsOwnerOnly",
                     UpdateArchiveBuilder().file("ume.app/bin/ume", kNewExecutable, 0700)}),
    [](const auto& info) { return std::string(info.param.name); });

// error must equal the whole message.
struct RefusedCase {
  const char* name;
  UpdateArchiveBuilder archive;
  std::string error;
  std::uint64_t max_unpacked_bytes = kDefaultLimit;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedArchive : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedArchive, LeavesTheBundleUntouched) {
  InstallScene scene;
  // A snapshot of the bundle before the attempt, compared afterwards to show that a refusal
  // changes nothing.
  FileTree before = read_tree(scene.bundle());
  auto status = install_update_archive(scene.location(), GetParam().archive.tar_gz(),
                                       InstallLimits{GetParam().max_unpacked_bytes});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), GetParam().error);
  EXPECT_EQ(read_tree(scene.bundle()), before);
  EXPECT_TRUE(scene.left_nothing_behind());
}

// Links may not leave the .app folder, point at absolute paths or be written through, even when
// they stay inside it. The pair here -> . and up -> here/.. resolves to the folder's parent and is
// refused, though neither link alone climbs out. OneFileOverTheSizeLimit has 1001 bytes in all,
// one over 1000, and the two 500-byte files plus the executable exceed it too. An empty executable
// is refused like a non-ELF one. A link or a folder at bin/ume counts as no executable.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedArchive,
    testing::Values(
        RefusedCase{"AbsolutePath", app().file("/etc/x", "evil"),
                    "the update archive holds an absolute path: /etc/x"},
        RefusedCase{"ClimbingPath", app().file("ume.app/../../x", "evil"),
                    "the update archive holds a path that climbs with \"..\": ume.app/../../x"},
        RefusedCase{"LinkOutThenAFileThroughIt",
                    app().symlink("ume.app/x", "../..").file("ume.app/x/file", "evil"),
                    "the update archive holds a link that leaves its .app folder: "
                    "ume.app/x -> ../.."},
        RefusedCase{"LinkToAnAbsolutePathThenAFileThroughIt",
                    app().symlink("ume.app/x", "/tmp").file("ume.app/x/file", "evil"),
                    "the update archive holds a link to an absolute path: ume.app/x -> /tmp"},
        RefusedCase{"LinkInsideThenAFileThroughIt",
                    app().symlink("ume.app/lib", "bin").file("ume.app/lib/evil", "evil"),
                    "the update archive writes ume.app/lib/evil through the link ume.app/lib"},
        RefusedCase{"LinkPointingOutOnItsOwn", app().symlink("ume.app/bin/up", "../../.."),
                    "the update archive holds a link that leaves its .app folder: "
                    "ume.app/bin/up -> ../../.."},
        RefusedCase{"LinkClimbingOutThroughAnotherLink",
                    app().symlink("ume.app/here", ".").symlink("ume.app/up", "here/.."),
                    "the update archive holds a link that leaves its .app folder: ume.app/up"},
        RefusedCase{"LinksInALoop", app().symlink("ume.app/a", "b").symlink("ume.app/b", "a"),
                    "the update archive holds a link that cannot be resolved: ume.app/a"},
        RefusedCase{"LinkWithoutTarget", app().symlink("ume.app/empty", ""),
                    "the update archive holds a link without a target: ume.app/empty"},
        RefusedCase{"HardLink", app().hard_link("ume.app/bin/again", "ume.app/bin/ume"),
                    "the update archive holds a hard link: ume.app/bin/again"},
        RefusedCase{"CharacterDevice", app().special("ume.app/null", Special::CharDevice),
                    "the update archive holds a device: ume.app/null"},
        RefusedCase{"BlockDevice", app().special("ume.app/disk", Special::BlockDevice),
                    "the update archive holds a device: ume.app/disk"},
        RefusedCase{"Fifo", app().special("ume.app/pipe", Special::Fifo),
                    "the update archive holds a FIFO: ume.app/pipe"},
        RefusedCase{"SecondTopLevelFolder", app().file("other.app/bin/ume", "other"),
                    "the update archive holds more than one .app folder: ume.app and other.app"},
        RefusedCase{"FileBesideTheFolder", app().file("README", "hello"),
                    "the update archive holds README beside its .app folder"},
        RefusedCase{"FileNamedLikeTheFolder",
                    UpdateArchiveBuilder().file("ume.app", "not a folder"),
                    "the update archive holds ume.app beside its .app folder"},
        RefusedCase{"TopFolderWithoutDotApp", UpdateArchiveBuilder().file("ume/bin/ume", "new"),
                    "the update archive holds ume/bin/ume beside its .app folder"},
        RefusedCase{"NoExecutable", UpdateArchiveBuilder().file("ume.app/bin/other", "new"),
                    "the update archive has no ume.app/bin/ume"},
        RefusedCase{"ExecutableIsALink",
                    UpdateArchiveBuilder()
                        .file("ume.app/bin/real", "new")
                        .symlink("ume.app/bin/ume", "real"),
                    "the update archive has no ume.app/bin/ume"},
        RefusedCase{"ExecutableIsAFolder", UpdateArchiveBuilder().folder("ume.app/bin/ume/"),
                    "the update archive has no ume.app/bin/ume"},
        RefusedCase{"ExecutableWithoutExecutePermission",
                    UpdateArchiveBuilder().file("ume.app/bin/ume", kNewExecutable, 0644),
                    "the update archive's ume.app/bin/ume cannot be run by this user: "
                    "Permission denied (os error 13)"},
        RefusedCase{"ExecutableNeitherElfNorScript",
                    UpdateArchiveBuilder().file("ume.app/bin/ume", "MZ\x90", 0755),
                    "the update archive's ume.app/bin/ume is neither an ELF file nor a script "
                    "starting with \"#!\""},
        RefusedCase{"ExecutableEmpty", UpdateArchiveBuilder().file("ume.app/bin/ume", "", 0755),
                    "the update archive's ume.app/bin/ume is neither an ELF file nor a script "
                    "starting with \"#!\""},
        RefusedCase{"FolderReplacedByAFile",
                    app().folder("ume.app/lib/").file("ume.app/lib", "file"),
                    "the update archive holds ume.app/lib twice"},
        RefusedCase{"FileWrittenTwice", app().file("ume.app/bin/ume", "again"),
                    "the update archive holds ume.app/bin/ume twice"},
        RefusedCase{
            "FileInsideAFile", app().file("ume.app/bin/ume/inside", "evil"),
            "the update archive writes ume.app/bin/ume/inside inside the file ume.app/bin/ume"},
        RefusedCase{"OneFileOverTheSizeLimit",
                    app().file("ume.app/data", std::string(1001 - kNewExecutable.size(), '\0')),
                    "the update archive unpacks to more than 1000 bytes", 1000},
        RefusedCase{
            "FilesTogetherOverTheSizeLimit",
            app().file("ume.app/a", std::string(500, 'a')).file("ume.app/b", std::string(500, 'b')),
            "the update archive unpacks to more than 1000 bytes", 1000},
        RefusedCase{"NoEntries", UpdateArchiveBuilder(),
                    "the update archive holds no .app folder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BundleInstall, RefusesBytesThatAreNoArchive) {
  InstallScene scene;
  FileTree before = read_tree(scene.bundle());
  // These bytes are not a readable archive. Only the fixed start of the message is checked,
  // because the rest is the unpacker's own text.
  const std::vector<std::uint8_t> garbage{0x1f, 0x8b, 0x08, 0x00, 'n', 'o', 't'};
  auto status = install_update_archive(scene.location(), garbage);
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(status.error().starts_with("the update archive is unreadable: ")) << status.error();
  EXPECT_EQ(read_tree(scene.bundle()), before);
  EXPECT_TRUE(scene.left_nothing_behind());
}

TEST(BundleInstall, RefusesAnExecutableOutsideTheBundle) {
  InstallScene scene;
  FileTree before = read_tree(scene.bundle());
  // The location is built by hand, bypassing bundle_of_executable, with the executable under
  // root/bin instead of inside the bundle.
  shell::plugins::updater::BundleLocation location{scene.bundle(), scene.root() / "bin/ume"};
  auto status = install_update_archive(location, new_bundle_archive());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "the executable " + (scene.root() / "bin/ume").string() +
                                " is not inside the bundle " + scene.bundle().string());
  EXPECT_EQ(read_tree(scene.bundle()), before);
  EXPECT_TRUE(scene.left_nothing_behind());
}

TEST(BundleInstall, FailedSwapLeavesTheBundleWholeAndNoStaging) {
  InstallScene scene;
  FileTree before = read_tree(scene.bundle());
  fs::path moved = scene.root() / "moved.app";
  // Moving the bundle away just before the exchange makes it fail.
  auto status = install_update_archive(scene.location(), new_bundle_archive(), {},
                                       [&](std::string_view moment) {
                                         // This runs at the moment named swap, so staging is
                                         // already complete when the bundle disappears from its
                                         // path.
                                         if (moment == "swap") fs::rename(scene.bundle(), moved);
                                       });
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), kSwapFailed);
  EXPECT_EQ(read_tree(moved), before);
  // Only the moved bundle and the lock file remain in root. The staging folder was removed after
  // the failed swap, while the lock file stays.
  EXPECT_EQ(names_in(scene.root()), (std::set<std::string>{"moved.app", ".ume.app.update-lock"}));
}

TEST(BundleInstall, TwoThreadsInstallOneAfterTheOther) {
  InstallScene scene;
  // Guards moments_by_installer, which both callbacks append to.
  std::mutex log_mutex;
  std::vector<int> moments_by_installer;
  // Both threads build their archives first and then start installing together, so the two
  // installs really contend.
  std::latch start(2);
  // Each thread writes only its own element, so results needs no lock.
  std::vector<util::Status> results(2, util::ok_status());
  auto executable_of = [](int installer) {
    // Each installer's executable differs, so the bundle shows whose install finished last.
    return "#!/bin/sh\n# installer " + std::to_string(installer) + "\n";
  };
  auto install = [&](int installer) {
    auto archive = UpdateArchiveBuilder()
                       .file("ume.app/bin/ume", executable_of(installer), 0755)
                       .file("ume.app/lib/one", "1")
                       .file("ume.app/lib/two", "2")
                       .tar_gz();
    start.arrive_and_wait();
    results[installer] =
        install_update_archive(scene.location(), archive, {}, [&](std::string_view) {
          std::lock_guard lock(log_mutex);
          moments_by_installer.push_back(installer);
        });
  };
  std::thread first(install, 0);
  std::thread second(install, 1);
  first.join();
  second.join();

  ASSERT_TRUE(results[0].ok()) << results[0].error();
  ASSERT_TRUE(results[1].ok()) << results[1].error();
  ASSERT_FALSE(moments_by_installer.empty());
  // Counts switches between installers in the log. 0,0,0,1,1 has one switch, while an interleaved
  // 0,1,0,1 has three. Exactly one switch means every moment of one install came before every
  // moment of the other.
  int changes = 0;
  for (std::size_t i = 1; i < moments_by_installer.size(); ++i) {
    changes += moments_by_installer[i] != moments_by_installer[i - 1];
  }
  EXPECT_EQ(changes, 1) << "the two installs interleaved";
  int last = moments_by_installer.back();
  // The install whose moments came last is the one whose tree must remain.
  EXPECT_EQ(contents(scene.bundle() / "bin/ume"), executable_of(last));
  EXPECT_TRUE(scene.left_nothing_behind());
}

TEST(BundleInstall, WaitsForAnotherProcessHoldingTheLockFile) {
  InstallScene scene;
  // Another process's lock, as far as flock can tell: its own open file.
  int holder = ::open(scene.lock_file().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // flock locks belong to the open file description. This separate open therefore conflicts with
  // the installer's own open of the lock file, even within one process.
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  std::atomic<bool> released = false;
  std::atomic<bool> started_while_held = false;
  util::Status result = util::ok_status();
  std::thread installer([&] {
    result =
        install_update_archive(scene.location(), new_bundle_archive(), {}, [&](std::string_view) {
          // Any moment reported before the release means the install ran while the lock was held.
          if (!released) started_while_held = true;
        });
  });
  // Gives an install that ignored the lock the time to show it; a correct one
  // passes however long this is.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // released is set before the lock is dropped, so a moment that comes after the release never
  // finds it still false.
  released = true;
  ::close(holder);
  installer.join();

  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_FALSE(started_while_held);
  EXPECT_EQ(read_tree(scene.bundle()), kNewTree);
  EXPECT_TRUE(scene.left_nothing_behind());
}

struct LocationCase {
  std::string executable;
  std::string bundle;  // empty: not inside an .app folder
};

void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.executable; }

class BundleOfExecutable : public testing::TestWithParam<LocationCase> {};

// For an empty expectation, only the exact error is checked. Otherwise the test checks the bundle
// and the executable, made absolute and lexically normalized.
TEST_P(BundleOfExecutable, FindsTheNearestAppFolder) {
  auto location = bundle_of_executable(GetParam().executable);
  if (GetParam().bundle.empty()) {
    ASSERT_FALSE(location.ok());
    EXPECT_EQ(location.error(),
              "the executable " + GetParam().executable + " is not inside an .app folder");
    return;
  }
  ASSERT_TRUE(location.ok()) << location.error();
  EXPECT_EQ(location->bundle, GetParam().bundle);
  EXPECT_EQ(location->executable, fs::absolute(GetParam().executable).lexically_normal());
}

// The nearest .app folder wins, as with inner.app inside outer.app. .. is resolved lexically
// before the search, so bin/../libexec stays in ume.app. A relative path is made absolute from the
// working directory. The match is case-sensitive, so .APP is refused. The folder needs a stem
// before .app, and the executable must lie below the folder rather than be the folder. An empty
// path is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, BundleOfExecutable,
    testing::Values(
        LocationCase{"/opt/ume.app/bin/ume", "/opt/ume.app"},
        LocationCase{"/home/me/Apps/Any Name.app/bin/ume", "/home/me/Apps/Any Name.app"},
        LocationCase{"/outer.app/inner.app/bin/ume", "/outer.app/inner.app"},
        LocationCase{"/opt/ume.app/bin/../libexec/ume", "/opt/ume.app"},
        LocationCase{"relative.app/bin/ume", (fs::current_path() / "relative.app").string()},
        LocationCase{"/usr/bin/ume", ""}, LocationCase{"/opt/ume.APP/bin/ume", ""},
        LocationCase{"/opt/.app/bin/ume", ""}, LocationCase{"/opt/ume.app", ""},
        LocationCase{"", ""}));

}  // namespace
}  // namespace updater_install_test
