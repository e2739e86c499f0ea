/*
 * Checks an unpacked executable in order: lstat for a regular file, faccessat for permission to
 * run it, then a read of its first bytes for an ELF or "#!" start; the first failure is returned,
 * naming the file as `shown`.
 */
#include "shell/plugins/updater/startable_executable.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace shell::plugins::updater {

namespace {

constexpr std::string_view kElfMagic = "\177ELF";
constexpr std::string_view kScriptMagic = "#!";

util::Error refusal(std::string_view shown, std::string_view why) {
  return util::Error{"the update archive's " + std::string(shown) + " " + std::string(why)};
}

// Up to kElfMagic.size() bytes from the start of the file.
util::Result<std::string> file_start(const std::filesystem::path& file, std::string_view shown) {
  // O_NOFOLLOW makes open fail if the path is a link by now.
  util::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  std::string start(kElfMagic.size(), '\0');
  ssize_t size = -1;
  if (fd) {
    // A read interrupted by a signal is retried; a file shorter than four bytes gives fewer, which
    // can still start with "#!".
    while ((size = ::read(fd.get(), start.data(), start.size())) < 0 && errno == EINTR) {
    }
  }
  // When open failed, size is still -1 and errno is open's.
  if (size < 0) return refusal(shown, "cannot be read: " + util::os_error_text(errno));
  start.resize(static_cast<std::size_t>(size));
  return start;
}

}  // namespace

util::Status check_startable_executable(const std::filesystem::path& file, std::string_view shown) {
  struct stat info {};
  // lstat does not follow a link, so a link is not S_ISREG and is reported as missing.
  if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return util::Error{"the update archive has no " + std::string(shown)};
  }
  // The effective user, as exec judges it; a folder on the way counts too.
  if (::faccessat(AT_FDCWD, file.c_str(), X_OK, AT_EACCESS) != 0) {
    return refusal(shown, "cannot be run by this user: " + util::os_error_text(errno));
  }
  auto start = file_start(file, shown);
  if (!start) return util::Error{start.error()};
  if (!start->starts_with(kElfMagic) && !start->starts_with(kScriptMagic)) {
    return refusal(shown, "is neither an ELF file nor a script starting with \"#!\"");
  }
  return util::ok_status();
}

}  // namespace shell::plugins::updater
