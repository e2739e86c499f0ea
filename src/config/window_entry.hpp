#pragma once
// The application's single window definition, "main".

#include <string_view>

#include "shell/window_config.hpp"

namespace ume {

using WindowEntry = shell::WindowConfig;
using shell::TitleBarStyle;

// "overlay" and "transparent" name their styles; any other text is the plain one.
TitleBarStyle title_bar_style_from_text(std::string_view text);

// Opened hidden by the setup hook, dressed and fitted to the screen, then shown.
WindowEntry main_window_entry(std::string_view product_name);

}  // namespace ume
