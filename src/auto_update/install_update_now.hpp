#pragma once
// The page's "install the update now": installs whatever newer version the
// check finds and restarts into it, or restarts at once when there is none; a
// failure is answered with the updater's error text and restarts nothing. One
// call at a time: while one runs, its restart included, another is answered
// at once with kInstallAlreadyRunning.

#include "shell/app.hpp"
#include "shell/invoke.hpp"

namespace ume {

inline constexpr const char* kInstallNowThreadName = "ume-update-now";
inline constexpr const char* kInstallAlreadyRunning = "an install is already running";

// Main thread: hands the work to a thread of its own, so that the download
// holds none of the task pool's workers, which serve the page's commands.
void install_update_now(shell::AppHandle& app, shell::InvokeRequest request);

}  // namespace ume
