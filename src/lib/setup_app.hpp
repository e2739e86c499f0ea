#pragma once
// The setup hook, run once when the event loop is ready: opens the main window
// (hidden, then dressed, fitted to its monitor's work area and shown, with the
// new-window and download handlers of its own), starts
// the background update thread, restores the saved icon and starts forwarding
// deep links.

#include <functional>

#include "lib/navigation_settings.hpp"
#include "shell/app.hpp"

namespace ume {

// The parts of the setup that other components supply; an empty one is skipped.
struct SetupSteps {
  std::function<void(shell::AppHandle app)> update_scheduler;  // body of "ume-auto-update"
  std::function<void(shell::AppHandle& app)> restore_saved_app_icon;
};

inline constexpr const char* kUpdateThreadName = "ume-auto-update";

// Fails only when the main window cannot be built; a thread that cannot start
// ends the process ("the auto-update thread must spawn").
util::Status setup_app(shell::AppHandle& app, const SetupSteps& steps,
                       const NavigationSettings& navigation);

}  // namespace ume
