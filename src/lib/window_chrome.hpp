#pragma once
// The look of the application's windows: dressed before the main window and
// the print windows are first shown, and again at every resize and focus
// change of every window but the sign-in popups.

#include <string>

#include "shell/app.hpp"

namespace ume {

// A window that cannot be dressed (gone, or without a native window) is left alone.
void dress_window(const std::optional<shell::Window>& window);

void on_window_event_style(shell::AppHandle& app, const std::string& window,
                           const shell::WindowEvent& event);

}  // namespace ume
