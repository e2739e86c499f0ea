/*
 * Works out the per-user data folder for the application. data_dir_sources_from_process reads
 * XDG_DATA_HOME and HOME from the environment, and falls back to the password database when HOME
 * is unusable. app_data_dir then picks the first usable source and joins the identifier to it. It
 * reads nothing from the process itself, only the sources it is given.
 */
#include "config/app_data_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace ume {

namespace {

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> password_database_home() {
  // A fixed 16 KiB buffer holds the entry's strings; an entry that needs more makes getpwuid_r
  // fail, and the result is then no home.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A nonzero return is an error, and a zero return with found still null means this user has no
  // entry; both give no home.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

// Only absolute folders count: a relative one would move with the working folder.
bool usable(const std::optional<std::string>& folder) {
  return folder && !folder->empty() && folder->front() == '/';
}

}  // namespace

DataDirSources data_dir_sources_from_process() {
  DataDirSources sources;
  sources.xdg_data_home = environment_value("XDG_DATA_HOME");
  sources.home = environment_value("HOME");
  // An empty or relative $HOME is treated like a missing one, so only then is the password
  // database asked.
  if (!usable(sources.home)) sources.home = password_database_home();
  return sources;
}

util::Result<std::filesystem::path> app_data_dir(std::string_view identifier,
                                                 const DataDirSources& sources) {
  // Example: XDG_DATA_HOME=/data with identifier ume gives /data/ume; with it unset and
  // HOME=/home/a the result is /home/a/.local/share/ume.
  if (usable(sources.xdg_data_home)) {
    return std::filesystem::path(*sources.xdg_data_home) / identifier;
  }
  if (!usable(sources.home)) return util::Error{"unknown path"};
  return std::filesystem::path(*sources.home) / ".local" / "share" / identifier;
}

}  // namespace ume
