/*
 * Opens a non-blocking abstract Unix socket and puts it on the GLib main loop; each accepted
 * client from this user gets its own watch and a map entry keyed by its descriptor. When a client
 * is readable, all buffered bytes go into its reader, each complete query is answered with one
 * byte, and a false from serve removes both the watch and the entry.
 */
#include "shell/gtk/navigation_listener.hpp"

#include <glib-unix.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "shell/gtk/guard.hpp"
#include "util/os_error.hpp"

namespace shell::gtk {

namespace {

// Compares every byte, so the time taken tells nothing of where a guess went wrong.
bool same_secret(const std::string& given, const std::string& secret) {
  // A length mismatch returns at once, so timing can reveal the length but not which byte differs.
  if (given.size() != secret.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < secret.size(); ++i) {
    // Any differing byte leaves a bit set: given "ab" against "ac", 'b' ^ 'c' is 1, so the result
    // is false.
    difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
  }
  return difference == 0;
}

}  // namespace

util::Result<std::unique_ptr<NavigationListener>> NavigationListener::start(const std::string& name,
                                                                            std::string secret,
                                                                            Answer answer) {
  const auto address = abstract_address(name);
  if (!address) return util::Error{"the navigation channel's name is too long"};
  // Non-blocking, so accept4 fails with EAGAIN once the backlog is empty, and the accept loop ends
  // instead of stalling the main loop.
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket ||
      ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) !=
          0 ||
      ::listen(socket.get(), SOMAXCONN) != 0) {
    // errno comes from whichever of socket, bind or listen failed first.
    return util::Error{"cannot listen for the web processes: " + util::os_error_text(errno)};
  }
  return std::unique_ptr<NavigationListener>(
      new NavigationListener(std::move(socket), std::move(secret), std::move(answer)));
}

NavigationListener::NavigationListener(UniqueFd socket, std::string secret, Answer answer)
    : socket_(std::move(socket)), secret_(std::move(secret)), answer_(std::move(answer)) {
  watch_ = g_unix_fd_add(socket_.get(), G_IO_IN, on_incoming, this);
}

NavigationListener::~NavigationListener() {
  // Removing every source the listener added keeps GLib from calling back into a destroyed object.
  g_source_remove(watch_);
  for (const auto& [fd, connection] : connections_) g_source_remove(connection->watch);
}

gboolean NavigationListener::on_incoming(gint, GIOCondition, gpointer self) {
  guarded("navigation channel", [&] { static_cast<NavigationListener*>(self)->accept_all(); });
  return G_SOURCE_CONTINUE;
}

void NavigationListener::accept_all() {
  for (;;) {
    UniqueFd client(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!client) return;
    const auto peer = peer_of(client.get());
    // A peer whose credentials cannot be read, or which runs as another user, gets no watch and no
    // entry.
    if (!peer || peer->uid != ::getuid()) continue;
    auto connection = std::make_unique<Connection>();
    connection->socket = std::move(client);
    const int fd = connection->socket.get();
    connection->watch = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                      on_readable, this);
    // Keyed by descriptor, because on_readable receives only the descriptor from GLib.
    connections_.emplace(fd, std::move(connection));
  }
}

gboolean NavigationListener::on_readable(gint fd, GIOCondition, gpointer self) {
  auto& listener = *static_cast<NavigationListener*>(self);
  const bool keep = guarded("navigation channel", false, [&] {
    const auto found = listener.connections_.find(fd);
    // A descriptor that is no longer in the map ends its source.
    return found != listener.connections_.end() && listener.serve(*found->second);
  });
  if (keep) return G_SOURCE_CONTINUE;
  listener.drop(fd);
  return G_SOURCE_REMOVE;
}

bool NavigationListener::serve(Connection& connection) {
  std::array<char, 64 * 1024> piece;
  for (;;) {
    // Reads until EAGAIN, so one wakeup drains everything buffered; a count of 0 means the peer
    // closed.
    const ssize_t count = ::recv(connection.socket.get(), piece.data(), piece.size(), 0);
    if (count == 0) return false;
    if (count < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return false;
      break;
    }
    connection.reader.append(std::string_view(piece.data(), static_cast<std::size_t>(count)));
  }
  // A query split across reads stays in the reader until the rest of it arrives.
  while (auto query = connection.reader.next()) {
    if (!answer_one(connection.socket.get(), *query)) return false;
  }
  // After the complete queries are answered, malformed input ends the connection.
  return !connection.reader.broken();
}

bool NavigationListener::answer_one(int fd, const NavigationQuery& query) {
  // A wrong secret ends the connection without any reply.
  if (!same_secret(query.secret, secret_)) return false;
  const char answer = answer_(query) ? kAnswerAllow : kAnswerRefuse;
  // One byte to an asker that waits for it: the socket's buffer has room.
  return ::send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
}

// The source is removed by returning G_SOURCE_REMOVE.
void NavigationListener::drop(int fd) { connections_.erase(fd); }

}  // namespace shell::gtk
