#pragma once
// Removing a folder tree one entry at a time, links removed and never followed.

#include <filesystem>
#include <functional>
#include <string_view>

#include "util/result.hpp"

namespace shell::plugins::updater {

// Called before each entry is removed, with its path.
using RemovingEntry = std::function<void(const std::filesystem::path& entry)>;

// Removes `folder` and everything in it, children first. Nothing there is
// not an error. Read-only folders are opened up first.
util::Status remove_folder_tree(const std::filesystem::path& folder,
                                const RemovingEntry& removing = {});

}  // namespace shell::plugins::updater
