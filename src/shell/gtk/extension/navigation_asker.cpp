/*
 * Asks the UI process, over one Unix stream connection, whether a request may leave. allowed
 * encodes the query with the secret and connects lazily through connect_to_ui. exchange then sends
 * the framed question and reads a one-byte answer. A single deadline, wait_ from the call, covers
 * connecting and both directions. Any failure refuses the request, and a failed exchange drops the
 * connection so the next call connects afresh.
 */
#include "shell/gtk/extension/navigation_asker.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace shell::gtk {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until `fd` is ready for `events` or the deadline passes.
bool ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // The time left is recomputed on each pass, so retries after EINTR never stretch the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd watched{fd, events, 0};
    const int count = ::poll(&watched, 1, static_cast<int>(left));
    // A hang-up or error also counts as ready, so the following send, recv or SO_ERROR read sees
    // the failure.
    if (count > 0) return (watched.revents & (events | POLLHUP | POLLERR)) != 0;
    if (count < 0 && errno != EINTR) return false;
  }
}

}  // namespace

NavigationAsker::NavigationAsker(std::string channel, std::string secret, pid_t ui_pid,
                                 std::chrono::milliseconds wait)
    : channel_(std::move(channel)), secret_(std::move(secret)), ui_pid_(ui_pid), wait_(wait) {}

bool NavigationAsker::allowed(NavigationQuery query) {
  query.secret = secret_;
  const auto question = encode_query(query);
  if (!question) return false;
  const auto deadline = Clock::now() + wait_;
  // The answer starts as a refusal; only an 'a' byte allows the request.
  char answer = kAnswerRefuse;
  if (!connection_ && !connect_to_ui(deadline)) {
    std::fprintf(stderr, "the navigation channel cannot be reached: the request is refused\n");
    return false;
  }
  if (!exchange(*question, deadline, answer)) {
    // A late answer must not be taken for the next question's.
    connection_.reset();
    std::fprintf(stderr, "the navigation channel gave no answer: the request is refused\n");
    return false;
  }
  return answer == kAnswerAllow;
}

bool NavigationAsker::connect_to_ui(Clock::time_point deadline) {
  const auto address = abstract_address(channel_);
  if (!address) return false;
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket) return false;
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address->address),
                address->length) != 0) {
    // The socket is non-blocking, so a connect still under way is awaited until the socket is
    // writable, and SO_ERROR then tells whether it succeeded.
    if (errno != EINPROGRESS && errno != EAGAIN) return false;
    int error = 0;
    socklen_t size = sizeof(error);
    if (!ready(socket.get(), POLLOUT, deadline) ||
        ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      return false;
    }
  }
  const auto peer = peer_of(socket.get());
  // The peer must be the UI process's id running as this process's own user. On any failure the
  // socket is closed as it goes out of scope.
  if (!peer || peer->pid != ui_pid_ || peer->uid != ::getuid()) {
    std::fprintf(stderr, "the navigation channel is held by another process\n");
    return false;
  }
  connection_ = std::move(socket);
  return true;
}

bool NavigationAsker::exchange(const std::string& question, Clock::time_point deadline,
                               char& answer) {
  std::size_t sent = 0;
  while (sent < question.size()) {
    const ssize_t count =
        ::send(connection_.get(), question.data() + sent, question.size() - sent, MSG_NOSIGNAL);
    if (count > 0) {
      sent += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && errno == EAGAIN && ready(connection_.get(), POLLOUT, deadline)) {
      continue;
    } else {
      return false;
    }
  }
  for (;;) {
    if (!ready(connection_.get(), POLLIN, deadline)) return false;
    const ssize_t count = ::recv(connection_.get(), &answer, 1, 0);
    if (count == 1) return true;
    // A closed connection (0) fails; EINTR and EAGAIN wait again.
    if (count == 0 || (errno != EINTR && errno != EAGAIN)) return false;
  }
}

}  // namespace shell::gtk
