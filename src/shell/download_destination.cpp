/*
 * Picks a download path that does not exist yet by asking the taken callback about each candidate
 * in turn. Both proposed_destination and destination_for end in free_destination.
 */
#include "shell/download_destination.hpp"

#include <filesystem>

namespace shell {

std::string free_destination(const std::string& wanted, const PathTaken& taken) {
  if (!taken(wanted)) return wanted;
  const std::filesystem::path path(wanted);
  // "archive.tar.gz" numbers as "archive.tar (1).gz": only the last extension stays apart.
  const std::string stem = (path.parent_path() / path.stem()).string();
  const std::string extension = path.extension().string();
  for (unsigned number = 1;; ++number) {
    // With report.pdf and report (1).pdf taken, this returns report (2).pdf. The loop ends only
    // when taken says false.
    std::string candidate = stem + " (" + std::to_string(number) + ")" + extension;
    if (!taken(candidate)) return candidate;
  }
}

std::string proposed_destination(const std::string& folder, const std::string& suggested_name,
                                 const PathTaken& taken) {
  // npos plus one wraps to 0, so a name with no slash stays whole, and "a/b/" gives an empty name.
  std::string name = suggested_name.substr(suggested_name.find_last_of('/') + 1);
  if (name.empty() || name == "." || name == "..") name = "download";
  return free_destination((std::filesystem::path(folder) / name).string(), taken);
}

std::optional<std::string> destination_for(const DownloadVerdict& verdict,
                                           const std::string& proposed, const PathTaken& taken) {
  switch (verdict.kind) {
    case DownloadVerdict::Kind::Refuse:
      return std::nullopt;
    case DownloadVerdict::Kind::SaveTo:
      // A path from the hooks is numbered too if it is taken.
      return free_destination(verdict.destination, taken);
    case DownloadVerdict::Kind::Allow:
      break;
  }
  return free_destination(proposed, taken);
}

}  // namespace shell
