/*
 * Builds abstract-namespace Unix socket addresses and reads a connected socket's peer credentials.
 */
#include "shell/gtk/extension/channel_socket.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace shell::gtk {

std::optional<AbstractAddress> abstract_address(const std::string& name) {
  AbstractAddress result;
  result.address.sun_family = AF_UNIX;
  // The leading NUL puts the name in the abstract namespace.
  if (name.empty() || name.size() + 1 > sizeof(result.address.sun_path)) return std::nullopt;
  std::memcpy(result.address.sun_path + 1, name.data(), name.size());
  // The length covers only the bytes in use, because trailing bytes would otherwise count as part
  // of the abstract name.
  result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return result;
}

std::optional<Peer> peer_of(int fd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  // A short credential record counts as a failure.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      size != sizeof(credentials)) {
    return std::nullopt;
  }
  return Peer{credentials.pid, credentials.uid};
}

}  // namespace shell::gtk
