#pragma once
// The scene of an install: a temporary folder holding an old "ume.app"
// bundle, and the new one an update archive brings.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "file_tree.hpp"
#include "shell/plugins/updater/bundle_install.hpp"
#include "update_archive_builder.hpp"

namespace updater_install_test {

namespace fs = std::filesystem;

class InstallScene {
 public:
  InstallScene() {
    std::string pattern = (fs::temp_directory_path() / "ume-install-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    write_file(bundle() / "bin/ume", "old ume\n", fs::perms(0755));
    write_file(bundle() / "lib/old-extension.so", "old extension", fs::perms(0644));
    write_file(bundle() / "resources/app-icons/old.png", "old icon", fs::perms(0600));
    fs::create_symlink("old.png", bundle() / "resources/app-icons/current.png");
  }
  ~InstallScene() { fs::remove_all(root_); }
  InstallScene(const InstallScene&) = delete;
  InstallScene& operator=(const InstallScene&) = delete;

  const fs::path& root() const { return root_; }
  fs::path bundle() const { return root_ / "ume.app"; }
  fs::path staging() const { return root_ / ".ume.app.update-staging"; }
  fs::path lock_file() const { return root_ / ".ume.app.update-lock"; }
  shell::plugins::updater::BundleLocation location() const {
    return {bundle(), bundle() / "bin/ume"};
  }

  // Nothing beside the bundle but its lock file, and no one holds the lock.
  bool left_nothing_behind() const {
    if (names_in(root_) != std::set<std::string>{"ume.app", ".ume.app.update-lock"}) return false;
    int fd = ::open(lock_file().c_str(), O_RDWR | O_CLOEXEC);
    bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    return free;
  }

 private:
  fs::path root_;
};

// The executables a new bundle may hold: a script and the start of an ELF file
// (an install looks at no more than the start).
inline const std::string kNewExecutable = "#!/bin/sh\necho new\n";
inline const std::string kNewElfExecutable = "\177ELF\002\001\001new";

// A new bundle with every kind of entry an update may hold.
inline std::vector<std::uint8_t> new_bundle_archive() {
  return test_fixtures::UpdateArchiveBuilder()
      .folder("ume.app/", 0755)
      .folder("ume.app/bin/", 0755)
      .file("ume.app/bin/ume", kNewExecutable, 0755)
      .file("ume.app/bin/helper", "setuid dropped", 04755)
      .symlink("ume.app/bin/ume-link", "ume")
      .file("ume.app/lib/extension.so", "new extension", 0644)
      .symlink("ume.app/lib/resources", "../resources")
      .folder("ume.app/resources/", 0700)
      .file("ume.app/resources/app-icons/new.png", "new icon", 0600)
      .file("ume.app/resources/empty", "", 0444)
      .tar_gz();
}

inline const FileTree kNewTree{
    {"", "folder 0755"},
    {"bin", "folder 0755"},
    {"bin/ume", "file 0755 " + kNewExecutable},
    {"bin/helper", "file 0755 setuid dropped"},
    {"bin/ume-link", "link -> ume"},
    {"lib", "folder 0755"},
    {"lib/extension.so", "file 0644 new extension"},
    {"lib/resources", "link -> ../resources"},
    {"resources", "folder 0700"},
    {"resources/app-icons", "folder 0755"},
    {"resources/app-icons/new.png", "file 0600 new icon"},
    {"resources/empty", "file 0444 "},
};

}  // namespace updater_install_test
