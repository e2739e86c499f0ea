#pragma once
// Installing an update: the new application bundle unpacked beside the running
// one, checked, then swapped in as a whole, so that the bundle folder always
// holds either the old tree or the new one, whenever the process dies.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "util/result.hpp"

namespace shell::plugins::updater {

inline constexpr std::string_view kSwapFailed = "Failed to move the new app into place";

// Where the running application lives: `bundle` is the absolute path of the
// folder whose name ends in ".app" (case-sensitive), `executable` the absolute
// path of the running executable inside it (".../ume.app/bin/ume"), which the
// new bundle must hold at the same place.
struct BundleLocation {
  std::filesystem::path bundle;
  std::filesystem::path executable;
};

// The nearest ancestor folder of `executable_path` named "*.app"; an error
// when there is none.
util::Result<BundleLocation> bundle_of_executable(const std::filesystem::path& executable_path);

struct InstallLimits {
  std::uint64_t max_unpacked_bytes = std::uint64_t{2} << 30;
};

// Called at each moment of the install ("staging", each entry written, "swap",
// each removal, ...), so that tests can kill the process there.
using InstallObserver = std::function<void(std::string_view moment)>;

// Unpacks the .tar.gz into a staging folder beside the bundle, checks that
// its executable could start (check_startable_executable), makes it durable,
// exchanges it with the bundle and removes the old tree. One install at a
// time (see InstallLock, whose file is ".<bundle name>.update-lock" beside the
// bundle); leftovers of an install that was killed are removed first, under
// the lock. A refused archive or a
// failed exchange leaves the bundle untouched; the latter answers kSwapFailed.
util::Status install_update_archive(const BundleLocation& location,
                                    std::span<const std::uint8_t> tar_gz,
                                    const InstallLimits& limits = {},
                                    const InstallObserver& observe = {});

}  // namespace shell::plugins::updater
