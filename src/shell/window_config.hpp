#pragma once
// One window definition: what the window builder applies to a new window and
// its webview. Sizes and positions are logical pixels.

#include <optional>
#include <string>

#include "shell/geometry.hpp"

namespace shell {

enum class TitleBarStyle { Visible, Transparent, Overlay };

struct LogicalPosition {
  double x = 0;
  double y = 0;
};

struct WindowConfig {
  std::string label;
  bool create = true;              // false: the shell leaves opening it to the application
  std::string url = "index.html";  // a path inside the embedded files, or an absolute URL
  std::string title;
  double width = 800;  // inner size
  double height = 600;
  // Where the window's top-left corner goes; the caller keeps it on screen.
  std::optional<Position> position;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool visible = true;
  bool drag_drop_enabled = true;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  bool hidden_title = false;
  // Where the platform draws its title-bar buttons, on platforms that place them.
  std::optional<LogicalPosition> traffic_light_position;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool focus = true;    // takes the keyboard focus when first shown
  bool center = false;  // on the parent window, or else on the screen; a position wins
  // The window's frame, title bar included, is made to fit the work area of
  // its monitor (its parent's, for a window with a parent) when it is built.
  bool prevent_overflow = false;
  bool fullscreen = false;
  bool maximized = false;
  // A second window: stays above its parent (transient for it) and, when
  // modal, keeps input from the parent while it is open, closes with it and
  // is a dialog to the window manager.
  std::optional<std::string> parent;  // a window's label
  bool modal = false;
  // An absolute folder of the window's own for cookies, storage and caches,
  // kept between launches; without one the window shares the application's.
  std::optional<std::string> data_folder;
  // A window for pages the application does not vouch for: they get no page
  // API and no plugin's page scripts, their commands are refused, and only
  // the window's own hooks hear of it and decide for it.
  bool isolated = false;
  // The title bar shows the page's host and whether its connection is
  // secure, or why the page failed to load, in place of the title.
  bool shows_page_location = false;
  // The title bar holds a button with this label that closes the window as
  // the user's closing does (Escape does the same).
  std::optional<std::string> cancel_label;
};

}  // namespace shell
