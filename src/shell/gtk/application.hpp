#pragma once
// The GTK application and its main loop. It is unique on the D-Bus session
// bus under its id: a later launch hands its command-line URLs (or a plain
// activation) to the running one and ends with status 0. Without a session
// bus every launch runs on its own. Arguments that are not UTF-8 text are
// left out, each with a line on standard error (launch_arguments.hpp).

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/g_ref.hpp"

namespace shell::gtk {

class Application {
 public:
  struct Hooks {
    std::function<void()> on_startup;  // GTK is ready; nothing shown yet
    std::function<void()> on_ready;    // once, before the first URLs are handed on
    std::function<void(const std::vector<std::string>&)> on_open_urls;
    std::function<void()> on_reopen;  // a later launch handed over, after its URLs
  };

  Application(const std::string& id, std::vector<std::string> arguments);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the main loop; the status given to `quit`, or GLib's own.
  int run(Hooks hooks);
  void quit(int status);
  GtkApplication* gtk() const { return app_.get(); }
  // Gives up the bus name now, so that a successor started at once is the
  // first launch rather than a second one.
  void release_name();

 private:
  static void on_startup(GApplication* app, gpointer self);
  static void on_activate(GApplication* app, gpointer self);
  static void on_open(GApplication* app, GFile** files, gint count, gchar* hint, gpointer self);
  // Whether this is a later launch's hand-over (the first launch's own
  // activation or URLs come first, and make the application ready).
  bool ensure_ready();

  GRef<GtkApplication> app_;
  std::vector<std::string> arguments_;
  Hooks hooks_;
  bool ready_ = false;
  std::optional<int> exit_status_;
};

}  // namespace shell::gtk
