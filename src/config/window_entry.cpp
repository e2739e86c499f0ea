/*
 * Maps title-bar style names to the enum and builds the main window's fixed configuration.
 */
#include "config/window_entry.hpp"

namespace ume {

TitleBarStyle title_bar_style_from_text(std::string_view text) {
  if (text == "overlay") return TitleBarStyle::Overlay;
  if (text == "transparent") return TitleBarStyle::Transparent;
  return TitleBarStyle::Visible;
}

WindowEntry main_window_entry(std::string_view product_name) {
  WindowEntry entry;
  entry.label = "main";
  // Because create and visible are both false, this entry does not make the window at start-up,
  // and the window starts hidden once it is opened.
  entry.create = false;
  entry.title = std::string(product_name);
  entry.min_width = 800;
  entry.min_height = 600;
  entry.visible = false;
  entry.drag_drop_enabled = false;
  // The style goes through the text mapper, so here it resolves to Overlay.
  entry.title_bar_style = title_bar_style_from_text("overlay");
  entry.hidden_title = true;
  entry.traffic_light_position = shell::LogicalPosition{19, 17};
  return entry;
}

}  // namespace ume
