#pragma once
// A folder tree read into comparable text, so that tests can say "byte for
// byte the same": each path inside maps to its kind, permission bits and
// content or link target.

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace updater_install_test {

using FileTree = std::map<std::string, std::string>;

inline std::string mode_text(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "?";
  char text[8];
  std::snprintf(text, sizeof text, "%04o", info.st_mode & 07777);
  return text;
}

inline std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// "folder 0755", "file 0644 <bytes>", "link -> <target>"; the root itself is "".
inline FileTree read_tree(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  FileTree tree;
  tree[""] = "folder " + mode_text(root);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    std::string key = entry.path().lexically_relative(root).string();
    if (entry.is_symlink()) {
      tree[key] = "link -> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[key] = "folder " + mode_text(entry.path());
    } else if (entry.is_regular_file()) {
      tree[key] = "file " + mode_text(entry.path()) + " " + contents(entry.path());
    } else {
      tree[key] = "other";
    }
  }
  return tree;
}

inline std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

inline void write_file(const std::filesystem::path& file, const std::string& content,
                       std::filesystem::perms mode) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
  std::filesystem::permissions(file, mode);
}

}  // namespace updater_install_test
