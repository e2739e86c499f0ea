#pragma once
// The per-user folder for the application's data (icon choice, databases):
// $XDG_DATA_HOME, or ~/.local/share, joined with the application's identifier.

#include <filesystem>
#include <functional>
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

// The application data directory, or the error text to answer ("unknown path").
using DataDirectory = std::function<util::Result<std::filesystem::path>()>;

// Managed state: where the application data directory is, asked at each use.
struct AppDataDirectory {
  DataDirectory find;
};

}  // namespace ume
