#include "shell/plugins/updater/bundle_install.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "shell/plugins/updater/archive_unpack.hpp"
#include "shell/plugins/updater/folder_removal.hpp"
#include "shell/plugins/updater/install_lock.hpp"
#include "shell/plugins/updater/startable_executable.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace shell::plugins::updater {

namespace {

namespace fs = std::filesystem;

// Fixed names beside the bundle, so that a later install finds what a killed
// one left. After the exchange the staging folder holds the old bundle.
fs::path beside(const fs::path& bundle, std::string_view suffix) {
  return bundle.parent_path() / ("." + bundle.filename().string() + std::string(suffix));
}

util::Error os_error(std::string_view doing, const fs::path& path, int error) {
  return util::Error{"could not " + std::string(doing) + " " + path.string() + ": " +
                     util::os_error_text(error)};
}

// `flush` is syncfs (everything written on the folder's file system) or fsync
// (the folder's own entries).
util::Status flush_folder(const fs::path& folder, int (*flush)(int)) {
  util::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd || flush(fd.get()) != 0) return os_error("save to disk", folder, errno);
  return util::ok_status();
}

class Install {
 public:
  Install(const BundleLocation& location, const InstallLimits& limits,
          const InstallObserver& observe)
      : location_(location),
        limits_(limits),
        observe_(observe),
        staging_(beside(location.bundle, ".update-staging")) {}

  util::Status run(std::span<const std::uint8_t> tar_gz) {
    auto lock = InstallLock::acquire(beside(location_.bundle, ".update-lock"));
    if (!lock.ok()) return util::Error{lock.error()};
    if (auto status = remove_staging(); !status.ok()) return status;
    if (::mkdir(staging_.c_str(), 0700) != 0) return os_error("create", staging_, errno);
    notify("staging");
    if (auto status = stage(tar_gz); !status.ok()) {
      (void)remove_staging();
      return status;
    }
    notify("swap");
    if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, location_.bundle.c_str(),
                    RENAME_EXCHANGE) != 0) {
      (void)remove_staging();
      return util::Error{std::string(kSwapFailed)};
    }
    notify("swapped");
    // The update is in place from here on: failing to persist the exchange or
    // to remove the old tree does not undo it, and the next install removes
    // whatever is left.
    (void)flush_folder(location_.bundle.parent_path(), ::fsync);
    (void)remove_staging();
    return util::ok_status();
  }

 private:
  void notify(std::string_view moment) const {
    if (observe_) observe_(moment);
  }

  util::Status remove_staging() const {
    return remove_folder_tree(
        staging_, [this](const fs::path& entry) { notify("remove " + entry.string()); });
  }

  util::Status stage(std::span<const std::uint8_t> tar_gz) const {
    auto app_folder = unpack_app_archive(
        tar_gz, staging_, UnpackLimits{limits_.max_unpacked_bytes},
        [this](std::string_view entry) { notify("unpacked " + std::string(entry)); });
    if (!app_folder.ok()) return util::Error{app_folder.error()};
    fs::path executable = location_.executable.lexically_relative(location_.bundle);
    if (executable.empty() || *executable.begin() == "..") {
      return util::Error{"the executable " + location_.executable.string() +
                         " is not inside the bundle " + location_.bundle.string()};
    }
    const std::string shown = *app_folder + "/" + executable.string();
    if (auto status = check_startable_executable(staging_ / executable, shown); !status.ok()) {
      return status;
    }
    // Every file of the new tree reaches the disk before the bundle names it.
    return flush_folder(staging_, ::syncfs);
  }

  const BundleLocation& location_;
  const InstallLimits& limits_;
  const InstallObserver& observe_;
  fs::path staging_;
};

}  // namespace

util::Result<BundleLocation> bundle_of_executable(const fs::path& executable_path) {
  std::error_code error;
  fs::path executable = fs::absolute(executable_path, error).lexically_normal();
  if (!error && !executable_path.empty()) {
    for (fs::path folder = executable.parent_path(); folder != folder.parent_path();
         folder = folder.parent_path()) {
      if (folder.extension() == ".app") return BundleLocation{folder, executable};
    }
  }
  return util::Error{"the executable " + executable_path.string() +
                     " is not inside an .app folder"};
}

util::Status install_update_archive(const BundleLocation& location,
                                    std::span<const std::uint8_t> tar_gz,
                                    const InstallLimits& limits, const InstallObserver& observe) {
  return Install(location, limits, observe).run(tar_gz);
}

}  // namespace shell::plugins::updater
