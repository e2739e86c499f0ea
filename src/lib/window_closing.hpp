#pragma once
// What closing a window takes with it. Every other window of the application
// (print windows, sign-in popups, sign-in windows) belongs to the main window:
// when the main window closes they close with it and the application ends, so
// that it never runs on with no main window for links and sign-ins to reach.

#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"

namespace ume {

struct ClosingConsequence {
  std::vector<std::string> windows_closing_too;
  bool ends_the_application = false;
};

// `closed` has just closed; `still_open` are the windows left.
ClosingConsequence consequence_of_closing(std::string_view closed,
                                          const std::vector<std::string>& still_open);

// The window-event handler that carries it out when a window is destroyed.
void close_with_main_window(shell::AppHandle& app, const std::string& window,
                            const shell::WindowEvent& event);

}  // namespace ume
