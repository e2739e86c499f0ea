#pragma once
// Files read and written whole. A write goes to a temporary file in the same
// folder, reaches the disk, and is renamed over the old file, so that a crash
// leaves either the old content or the new one, never a part.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ume {

// nullopt when it cannot be opened or read (missing, a folder, no permission).
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

// Creates the file with permission bits 0666 before the process's mask. The
// error is the system's text: "<description> (os error <number>)".
util::Status replace_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace ume
