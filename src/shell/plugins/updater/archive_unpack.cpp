/*
 * Unpacks a gzip-compressed tar held in memory into a destination folder that stands for the
 * archive's single ".app" folder: "X.app/Contents/Info.plist" goes to
 * destination/Contents/Info.plist. unpack_app_archive reads the headers one by one and hands each
 * entry to an AppFolderWriter. The writer checks the entry's path and type, creates any missing
 * parent folders, then writes the folder, file or symbolic link, recording each path's kind and
 * mode. After the last entry, finish checks that every link really resolves inside the destination
 * and then applies the folders' modes. Any refusal stops the unpacking and is returned as an
 * error.
 */
#include "shell/plugins/updater/archive_unpack.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <vector>

#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace shell::plugins::updater {

namespace {

namespace fs = std::filesystem;

constexpr mode_t kPermissionBits = 0777;  // never setuid, setgid or sticky
constexpr mode_t kImpliedFolderMode = 0755;

util::Error refusal(std::string_view what) {
  return util::Error{"the update archive " + std::string(what)};
}

util::Error write_error(const fs::path& path, int error) {
  return util::Error{"could not unpack the update to " + path.string() + ": " +
                     util::os_error_text(error)};
}

bool is_app_name(std::string_view name) { return fs::path(name).extension() == ".app"; }

// For example, {"Contents", "MacOS"} becomes "Contents/MacOS", and an empty span gives "", the key
// of the .app folder itself.
std::string joined(std::span<const std::string> parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "/") + part;
  return text;
}

// Every name between slashes, empty ones and "." included.
std::vector<std::string_view> split_names(std::string_view path) {
  std::vector<std::string_view> names;
  // For example, "a//b/" gives "a", "", "b" and "". Because start may equal the size, a trailing
  // slash, or an empty path, yields one empty name.
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = std::min(path.find('/', start), path.size());
    names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool names_nothing(std::string_view name) { return name.empty() || name == "."; }

// An entry's path split into names, "." and empty names dropped. Absolute
// paths and ".." are refused: an archive made for an update has neither.
util::Result<std::vector<std::string>> names_of(std::string_view path) {
  if (path.starts_with('/')) return refusal("holds an absolute path: " + std::string(path));
  std::vector<std::string> names;
  for (std::string_view name : split_names(path)) {
    if (name == "..") return refusal("holds a path that climbs with \"..\": " + std::string(path));
    if (!names_nothing(name)) names.emplace_back(name);
  }
  return names;
}

// Whether a relative link target, resolved by its names alone from the link's
// own folder, stays inside the ".app" folder.
bool stays_inside(std::span<const std::string> link_folder, std::string_view target) {
  // Depth counts the folders below the .app folder. For a link at Contents/MacOS/run (depth 2),
  // "../Resources/x" goes 1, 2, 3 and passes, while "../../../y" would fall below 0 and fails.
  // Other links on the way are not followed.
  std::size_t depth = link_folder.size();
  for (std::string_view name : split_names(target)) {
    if (name == "..") {
      if (depth == 0) return false;
      --depth;
    } else if (!names_nothing(name)) {
      ++depth;
    }
  }
  return true;
}

struct ArchiveFree {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveFree>;

util::Error unreadable(archive* reader) {
  const char* why = archive_error_string(reader);
  return refusal(std::string("is unreadable: ") + (why ? why : "unknown error"));
}

// Writes one archive's entries under `destination`, remembering what each path
// inside the ".app" folder became, so that no entry is written through a link
// or inside a file, and none replaces another.
class AppFolderWriter {
 public:
  AppFolderWriter(fs::path destination, const UnpackLimits& limits)
      : destination_(std::move(destination)), limits_(limits) {
    // The key "" stands for the .app folder, which is destination_ itself. Seeding it lets an
    // archive omit that folder's own entry; an entry for it only sets its mode.
    written_[""] = {Kind::Folder, kImpliedFolderMode};
  }

  util::Status write(archive* reader, archive_entry* entry);

  // After the last entry: every link resolved for real, now that all they may
  // point through exists, then the folders' modes, deepest first.
  util::Result<std::string> finish();

 private:
  enum class Kind { Folder, File, Link };
  struct Written {
    Kind kind;
    mode_t mode;
  };

  util::Status check_type(archive_entry* entry, std::string_view path) const;
  util::Status check_place(const std::vector<std::string>& names, mode_t type,
                           std::string_view path);
  util::Status make_parents(std::span<const std::string> inside, std::string_view path);
  util::Result<Kind> create(archive* reader, archive_entry* entry,
                            std::span<const std::string> inside, const fs::path& target,
                            std::string_view path);
  util::Status write_file(archive* reader, const fs::path& file, mode_t mode);
  util::Status write_link(archive_entry* entry, std::span<const std::string> inside,
                          const fs::path& link, std::string_view path);
  util::Status check_links_resolve_inside() const;

  fs::path destination_;
  UnpackLimits limits_;
  // Counts file bytes across all entries, for the max_unpacked_bytes limit.
  std::uint64_t unpacked_bytes_ = 0;
  std::string app_folder_;
  std::map<std::string, Written> written_;  // by path inside the ".app" folder
};

util::Status AppFolderWriter::check_type(archive_entry* entry, std::string_view path) const {
  std::string name(path);
  // A hard link is refused whatever file type its entry reports.
  if (archive_entry_hardlink(entry)) return refusal("holds a hard link: " + name);
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
    case AE_IFLNK:
      return util::ok_status();
    case AE_IFCHR:
    case AE_IFBLK:
      return refusal("holds a device: " + name);
    case AE_IFIFO:
      return refusal("holds a FIFO: " + name);
    case AE_IFSOCK:
      return refusal("holds a socket: " + name);
    default:
      return refusal("holds an entry of unknown type: " + name);
  }
}

// Every entry lies inside the one ".app" folder, or is that folder.
util::Status AppFolderWriter::check_place(const std::vector<std::string>& names, mode_t type,
                                          std::string_view path) {
  const std::string& top = names.front();
  // For example, a folder "MyApp.app" is accepted, but "README", or "MyApp.app" as a file or link,
  // lies beside it. The first .app name seen fixes app_folder_, and any other top name is refused.
  bool beside = !is_app_name(top) || (names.size() == 1 && type != AE_IFDIR);
  if (beside) return refusal("holds " + std::string(path) + " beside its .app folder");
  if (app_folder_.empty()) app_folder_ = top;
  if (top != app_folder_) {
    return refusal("holds more than one .app folder: " + app_folder_ + " and " + top);
  }
  return util::ok_status();
}

util::Status AppFolderWriter::make_parents(std::span<const std::string> inside,
                                           std::string_view path) {
  // Starts at depth 1 so that only proper parents are examined, since write checks the entry
  // itself. For Contents/MacOS/run these are "Contents" and "Contents/MacOS".
  for (std::size_t depth = 1; depth < inside.size(); ++depth) {
    std::string parent = joined(inside.first(depth));
    auto found = written_.find(parent);
    if (found == written_.end()) {
      fs::path folder = destination_ / parent;
      // A missing parent is created owner-only, with 0755 recorded for finish; a later entry for
      // that folder replaces the recorded mode.
      if (::mkdir(folder.c_str(), 0700) != 0) return write_error(folder, errno);
      written_[parent] = {Kind::Folder, kImpliedFolderMode};
    } else if (found->second.kind == Kind::Link) {
      return refusal("writes " + std::string(path) + " through the link " + app_folder_ + "/" +
                     parent);
    } else if (found->second.kind == Kind::File) {
      return refusal("writes " + std::string(path) + " inside the file " + app_folder_ + "/" +
                     parent);
    }
  }
  return util::ok_status();
}

util::Status AppFolderWriter::write(archive* reader, archive_entry* entry) {
  const char* raw_path = archive_entry_pathname(entry);
  if (!raw_path) return refusal("holds an entry without a name");
  std::string_view path = raw_path;
  mode_t type = archive_entry_filetype(entry);
  auto names = names_of(path);
  if (!names.ok()) return util::Error{names.error()};
  // "./": the archive's own root, as `tar -C folder .` writes it.
  if (names->empty() && type == AE_IFDIR) return util::ok_status();
  if (names->empty()) return refusal("holds an entry without a name: " + std::string(path));
  if (auto status = check_type(entry, path); !status.ok()) return status;
  if (auto status = check_place(*names, type, path); !status.ok()) return status;

  // Dropping the .app name makes keys and target paths relative to destination_.
  std::span<const std::string> inside = std::span(*names).subspan(1);
  if (auto status = make_parents(inside, path); !status.ok()) return status;
  std::string key = joined(inside);
  mode_t mode = archive_entry_perm(entry) & kPermissionBits;
  auto existing = written_.find(key);
  // A folder may be listed again (or after its content); nothing else may.
  if (existing != written_.end()) {
    // A repeated folder entry only updates the recorded mode. Any other repeat, such as a file
    // listed twice or a folder where a file was, is refused before anything is overwritten.
    if (existing->second.kind != Kind::Folder || type != AE_IFDIR) {
      return refusal("holds " + std::string(path) + " twice");
    }
    existing->second.mode = mode;
    return util::ok_status();
  }
  auto kind = create(reader, entry, inside, destination_ / key, path);
  if (!kind.ok()) return util::Error{kind.error()};
  written_[key] = {*kind, mode};
  return util::ok_status();
}

auto AppFolderWriter::create(archive* reader, archive_entry* entry,
                             std::span<const std::string> inside, const fs::path& target,
                             std::string_view path) -> util::Result<Kind> {
  switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
      // Created owner-only so it can still be filled when its final mode is read-only; finish
      // applies the recorded mode.
      if (::mkdir(target.c_str(), 0700) != 0) return write_error(target, errno);
      return Kind::Folder;
    case AE_IFLNK:
      if (auto status = write_link(entry, inside, target, path); !status.ok()) {
        return util::Error{status.error()};
      }
      return Kind::Link;
    default:
      if (auto status = write_file(reader, target, archive_entry_perm(entry) & kPermissionBits);
          !status.ok()) {
        return util::Error{status.error()};
      }
      return Kind::File;
  }
}

util::Status AppFolderWriter::write_file(archive* reader, const fs::path& file, mode_t mode) {
  util::UniqueFd fd(
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return write_error(file, errno);
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    la_ssize_t size = archive_read_data(reader, buffer.data(), buffer.size());
    if (size < 0) return unreadable(reader);
    if (size == 0) break;
    unpacked_bytes_ += static_cast<std::uint64_t>(size);
    // The running total is checked before this chunk is written, so no more than
    // max_unpacked_bytes bytes reach disk across all files.
    if (unpacked_bytes_ > limits_.max_unpacked_bytes) {
      return refusal("unpacks to more than " + std::to_string(limits_.max_unpacked_bytes) +
                     " bytes");
    }
    for (la_ssize_t done = 0; done < size;) {
      ssize_t wrote =
          ::write(fd.get(), buffer.data() + done, static_cast<std::size_t>(size - done));
      // A write interrupted by a signal is retried, and a short write continues from done.
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) return write_error(file, errno);
      done += wrote;
    }
  }
  // Set only after the content is written, because the file was created owner-writable.
  if (::fchmod(fd.get(), mode) != 0) return write_error(file, errno);
  return util::ok_status();
}

util::Status AppFolderWriter::write_link(archive_entry* entry, std::span<const std::string> inside,
                                         const fs::path& link, std::string_view path) {
  const char* raw_target = archive_entry_symlink(entry);
  std::string target = raw_target ? raw_target : "";
  std::string shown = std::string(path) + " -> " + target;
  if (target.empty()) return refusal("holds a link without a target: " + std::string(path));
  if (target.starts_with('/')) return refusal("holds a link to an absolute path: " + shown);
  // The link's own folder is inside without its last name. inside cannot be empty here, because
  // check_place refuses a non-folder that stands as the .app folder itself.
  if (!stays_inside(inside.first(inside.size() - 1), target)) {
    return refusal("holds a link that leaves its .app folder: " + shown);
  }
  if (::symlink(target.c_str(), link.c_str()) != 0) return write_error(link, errno);
  return util::ok_status();
}

// Each link's target stays inside by its names; a link through another link
// ("up -> x/.." where "x -> .") can still climb out, so resolve them for real.
util::Status AppFolderWriter::check_links_resolve_inside() const {
  std::error_code error;
  // The root is made canonical so that it compares with resolved paths, which weakly_canonical
  // likewise returns with links followed.
  fs::path root = fs::canonical(destination_, error);
  if (error) return write_error(destination_, error.value());
  for (const auto& [key, written] : written_) {
    if (written.kind != Kind::Link) continue;
    fs::path resolved = fs::weakly_canonical(destination_ / key, error);
    std::string shown = app_folder_ + "/" + key;
    if (error) return refusal("holds a link that cannot be resolved: " + shown);
    fs::path relative = resolved.lexically_relative(root);
    // An empty relative path means none could be formed, as with a different root; a leading ".."
    // means the link resolved outside. "." is the root itself and is allowed.
    if (relative.empty() || *relative.begin() == "..") {
      return refusal("holds a link that leaves its .app folder: " + shown);
    }
  }
  return util::ok_status();
}

util::Result<std::string> AppFolderWriter::finish() {
  if (app_folder_.empty()) return refusal("holds no .app folder");
  if (auto status = check_links_resolve_inside(); !status.ok()) return util::Error{status.error()};
  // Deepest first: a read-only folder gets its mode after its children.
  for (auto it = written_.rbegin(); it != written_.rend(); ++it) {
    if (it->second.kind != Kind::Folder) continue;
    fs::path folder = destination_ / it->first;
    if (::chmod(folder.c_str(), it->second.mode) != 0) return write_error(folder, errno);
  }
  return app_folder_;
}

}  // namespace

util::Result<std::string> unpack_app_archive(std::span<const std::uint8_t> tar_gz,
                                             const fs::path& destination,
                                             const UnpackLimits& limits,
                                             const EntryWritten& written) {
  ArchiveReader reader(archive_read_new());
  // Only the tar format is enabled, with gzip as the one decompression filter added.
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_memory(reader.get(), tar_gz.data(), tar_gz.size()) != ARCHIVE_OK) {
    return unreadable(reader.get());
  }
  AppFolderWriter writer(destination, limits);
  archive_entry* entry = nullptr;
  for (;;) {
    int result = archive_read_next_header(reader.get(), &entry);
    if (result == ARCHIVE_EOF) break;
    // A header read with ARCHIVE_WARN is still usable, so its entry is written.
    if (result != ARCHIVE_OK && result != ARCHIVE_WARN) return unreadable(reader.get());
    if (auto status = writer.write(reader.get(), entry); !status.ok()) {
      return util::Error{status.error()};
    }
    // Runs after the entry is written, with its name as the archive stores it.
    if (written) written(archive_entry_pathname(entry));
  }
  return writer.finish();
}

}  // namespace shell::plugins::updater
