// Update archives unpacked into a scratch folder. Input: a tar archive, which
// the target compresses with gzip itself so that the fuzzer works on the tar
// structure. Whether the archive is taken or refused, nothing may land
// outside the destination folder; once taken, no symbolic link in it may lead out.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/finding.hpp"
#include "common/scratch_folder.hpp"
#include "shell/plugins/updater/archive_unpack.hpp"

namespace {

namespace fs = std::filesystem;
namespace updater = shell::plugins::updater;

constexpr updater::UnpackLimits kLimits{1 << 20};

std::vector<std::uint8_t> gzip(std::span<const std::uint8_t> data) {
  z_stream stream{};
  constexpr int kGzipWindow = 15 + 16;
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    std::abort();
  }
  std::vector<std::uint8_t> out(deflateBound(&stream, data.size()) + 32);
  stream.next_in = const_cast<std::uint8_t*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

[[noreturn]] void escaped(const fs::path& path) {
  ume::fuzz::report_finding("the archive reached outside its destination: " + path.string());
}

bool is_inside(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// Every link in `destination` resolves (as far as it exists) inside it. A
// link that cannot be resolved (a loop) leads nowhere.
void check_links_stay_inside(const fs::path& destination) {
  const fs::path real_destination = fs::canonical(destination);
  for (const auto& entry : fs::recursive_directory_iterator(destination)) {
    if (!entry.is_symlink()) continue;
    std::error_code unresolvable;
    const fs::path target = fs::weakly_canonical(entry.path(), unresolvable);
    if (!unresolvable && !is_inside(target, real_destination)) escaped(entry.path());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ume::fuzz::ScratchFolder scratch;
  // Deep enough that a climb out of the destination lands in the scratch folder.
  const fs::path parents = scratch.path() / "a" / "b" / "c";
  const fs::path destination = parents / "bundle.app";
  scratch.empty();
  fs::create_directories(destination);

  const auto unpacked = updater::unpack_app_archive(gzip({data, size}), destination, kLimits);

  for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
    const fs::path& path = entry.path();
    if (path != destination && !is_inside(path, destination) && !is_inside(destination, path)) {
      escaped(path);
    }
  }
  // A refused archive may leave links behind: the caller removes the folder.
  if (unpacked) check_links_stay_inside(destination);
  return 0;
}
