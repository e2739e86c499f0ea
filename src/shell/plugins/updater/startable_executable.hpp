#pragma once
// Whether a new bundle's executable could start. A bundle whose executable
// cannot run would leave an application that no longer starts, and nothing
// would roll it back, so an install refuses it before the swap.

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace shell::plugins::updater {

// Ok when `file` is a regular file (not a link) that this process's user may
// execute, and is an ELF file or a script starting with "#!". Errors name the
// file as `shown` (its path in the archive).
util::Status check_startable_executable(const std::filesystem::path& file, std::string_view shown);

}  // namespace shell::plugins::updater
