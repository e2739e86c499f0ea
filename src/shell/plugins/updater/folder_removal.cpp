/*
 * Removes a tree depth-first: each folder is opened up for its owner, its children are listed and
 * removed one by one, and then the folder itself is removed. Entries are typed with
 * symlink_status, so links are removed as entries and never entered. The first failure stops the
 * walk and leaves the rest in place.
 */
#include "shell/plugins/updater/folder_removal.hpp"

#include <system_error>
#include <vector>

#include "util/os_error.hpp"

namespace shell::plugins::updater {

namespace {

namespace fs = std::filesystem;

util::Error removal_error(const fs::path& path, const std::error_code& error) {
  return util::Error{"could not remove " + path.string() + ": " +
                     util::os_error_text(error.value())};
}

util::Status remove_entry(const fs::path& path, fs::file_type type, const RemovingEntry& removing) {
  std::error_code error;
  if (type == fs::file_type::directory) {
    // Without owner read, write and execute, a read-only folder could neither be listed nor have
    // its children removed.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
    if (error) return removal_error(path, error);
    // Listing every child before removing any keeps the removals from disturbing the iteration.
    std::vector<fs::directory_entry> children;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
      children.push_back(*it);
    }
    if (error) return removal_error(path, error);
    for (const fs::directory_entry& child : children) {
      fs::file_type child_type = child.symlink_status(error).type();
      if (error) return removal_error(child.path(), error);
      auto status = remove_entry(child.path(), child_type, removing);
      if (!status.ok()) return status;
    }
  }
  if (removing) removing(path);
  fs::remove(path, error);
  if (error) return removal_error(path, error);
  return util::ok_status();
}

}  // namespace

util::Status remove_folder_tree(const fs::path& folder, const RemovingEntry& removing) {
  std::error_code error;
  fs::file_status status = fs::symlink_status(folder, error);
  // symlink_status reports a missing path as not_found and also sets the error, so this check must
  // come before the error check.
  if (status.type() == fs::file_type::not_found) return util::ok_status();
  if (error) return removal_error(folder, error);
  return remove_entry(folder, status.type(), removing);
}

}  // namespace shell::plugins::updater
