#pragma once
// The web process's end of the navigation channel: asks the UI process about
// one request and waits for the answer, blocking the web process's main
// thread for at most a bounded time. It does not run the engine's loop while
// it waits, so nothing of the engine runs again inside the request it holds.
//
// It talks only to the process that started the shell (its process id comes
// with the extension's settings), and proves itself with the channel's secret.
// No answer (no channel, another process at the other end, a broken
// connection, the wait ran out) counts as a refusal: a request the shell's
// navigation hook has not seen must not leave, as that hook is what keeps a
// page from loading what the application does not allow. One connection,
// kept for the web process's life and made again after a failure.

#include <sys/types.h>

#include <chrono>
#include <string>

#include "shell/gtk/extension/channel_socket.hpp"
#include "shell/gtk/extension/navigation_wire.hpp"

namespace shell::gtk {

class NavigationAsker {
 public:
  // `channel`: the listener's abstract name; `ui_pid`: the only process that may answer.
  NavigationAsker(std::string channel, std::string secret, pid_t ui_pid,
                  std::chrono::milliseconds wait);

  // true: the request may leave. Fills in the secret.
  bool allowed(NavigationQuery query);

 private:
  bool connect_to_ui(std::chrono::steady_clock::time_point deadline);
  bool exchange(const std::string& question, std::chrono::steady_clock::time_point deadline,
                char& answer);

  std::string channel_;
  std::string secret_;
  pid_t ui_pid_;
  std::chrono::milliseconds wait_;
  UniqueFd connection_;
};

}  // namespace shell::gtk
