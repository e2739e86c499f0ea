/*
 * Reads whole files through plain POSIX calls. A replacement is written to a temporary named after
 * the process, placed beside the target, then synced and renamed over the target.
 */
#include "app_icon/whole_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace ume {

namespace {

util::Status last_os_error() { return util::Error{util::os_error_text(errno)}; }

util::Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take fewer bytes than asked, so the loop resumes where it stopped; a call
    // interrupted by a signal is retried.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return util::ok_status();
}

util::Status write_new_file(const std::filesystem::path& file, std::string_view bytes) {
  util::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return last_os_error();
  if (util::Status written = write_all(fd.get(), bytes); !written) return written;
  // Synced before the rename, so the new bytes are on disk before they take the file's name.
  if (::fsync(fd.get()) != 0) return last_os_error();
  return util::ok_status();
}

}  // namespace

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
  util::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got == 0) return content;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

util::Status replace_file(const std::filesystem::path& file, std::string_view bytes) {
  // Named after the process, so that two processes never share one.
  std::filesystem::path temporary = file;
  // For example, "app-icon" written by process 4242 goes first to "app-icon.tmp-4242".
  temporary += ".tmp-" + std::to_string(::getpid());
  util::Status written = write_new_file(temporary, bytes);
  if (written && std::rename(temporary.c_str(), file.c_str()) != 0) written = last_os_error();
  // The unlink's own result is ignored; the first error is the one returned.
  if (!written) (void)::unlink(temporary.c_str());
  return written;
}

}  // namespace ume
