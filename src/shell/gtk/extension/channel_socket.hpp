#pragma once
// The navigation channel's sockets: Unix stream sockets in the abstract
// namespace (no file to leave behind or to protect), the one owner of each
// descriptor, and who is at the other end. Both processes use these; no
// engine type appears here.

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <optional>
#include <string>

#include "util/unique_fd.hpp"

namespace shell::gtk {

using UniqueFd = util::UniqueFd;

struct AbstractAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

// The abstract-namespace address named `name`; nullopt when the name does
// not fit.
std::optional<AbstractAddress> abstract_address(const std::string& name);

// The process at the other end of a connected Unix socket, as the kernel
// recorded it when the connection was made.
struct Peer {
  pid_t pid = 0;
  uid_t uid = 0;
};
std::optional<Peer> peer_of(int fd);

}  // namespace shell::gtk
