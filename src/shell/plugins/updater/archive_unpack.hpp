#pragma once
// Reading an update archive: a .tar.gz of exactly one "*.app" folder, whose
// entries may only be regular files, folders and symbolic links that stay
// inside that folder. Anything else refuses the whole archive.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace shell::plugins::updater {

struct UnpackLimits {
  std::uint64_t max_unpacked_bytes;  // counted while unpacking: a bomb stops early
};

// Called after each entry is written, with its path as the archive names it.
using EntryWritten = std::function<void(std::string_view archive_path)>;

// Unpacks `tar_gz` into `destination`, an existing empty folder that takes the
// place of the archive's ".app" folder. Answers that folder's name. Permission
// bits are kept (never setuid, setgid or sticky), owners never. On a refusal,
// `destination` holds whatever was written before it: the caller removes it.
util::Result<std::string> unpack_app_archive(std::span<const std::uint8_t> tar_gz,
                                             const std::filesystem::path& destination,
                                             const UnpackLimits& limits,
                                             const EntryWritten& written = {});

}  // namespace shell::plugins::updater
