/*
 * Shows the main window if one exists; the result of the show call is ignored.
 */
#include "lib/second_launch.hpp"

#include "main_window/main_webview_window.hpp"

namespace ume {

void present_main_window(shell::AppHandle& app) {
  if (const auto main = main_webview_window(app)) (void)main->window.show();
}

}  // namespace ume
