#pragma once
// The per-user folder for the application's data (icon choice, databases):
// $XDG_DATA_HOME, or ~/.local/share, joined with the application's identifier.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ume {

struct DataDirSources {
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;  // $HOME, else the password database's entry
};

DataDirSources data_dir_sources_from_process();

// "unknown path" when no home folder can be found.
util::Result<std::filesystem::path> app_data_dir(std::string_view identifier,
                                                 const DataDirSources& sources);

}  // namespace ume
