#pragma once
// The UI process's end of the navigation channel: listens on an abstract
// Unix socket and answers the web processes' questions on the main loop, one
// byte each, as `answer` decides. It reads without blocking the loop; a
// connection from another user, a question without the channel's secret or
// one that does not parse ends that connection unanswered (its asker then
// refuses). Main thread.

#include <glib.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/gtk/extension/channel_socket.hpp"
#include "shell/gtk/extension/navigation_wire.hpp"
#include "util/result.hpp"

namespace shell::gtk {

class NavigationListener {
 public:
  // true: the request may leave.
  using Answer = std::function<bool(const NavigationQuery& query)>;

  static util::Result<std::unique_ptr<NavigationListener>> start(const std::string& name,
                                                                 std::string secret, Answer answer);
  ~NavigationListener();
  NavigationListener(const NavigationListener&) = delete;
  NavigationListener& operator=(const NavigationListener&) = delete;

 private:
  struct Connection {
    UniqueFd socket;
    QueryReader reader;
    guint watch = 0;
  };

  NavigationListener(UniqueFd socket, std::string secret, Answer answer);
  static gboolean on_incoming(gint fd, GIOCondition condition, gpointer self);
  static gboolean on_readable(gint fd, GIOCondition condition, gpointer self);
  void accept_all();
  // false: the connection is to end.
  bool serve(Connection& connection);
  bool answer_one(int fd, const NavigationQuery& query);
  void drop(int fd);

  UniqueFd socket_;
  std::string secret_;
  Answer answer_;
  guint watch_ = 0;
  std::map<int, std::unique_ptr<Connection>> connections_;
};

}  // namespace shell::gtk
