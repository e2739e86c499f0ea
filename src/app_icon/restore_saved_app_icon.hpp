#pragma once
// At start-up, on the main thread: the saved icon again. The bundle gets it
// too unless it already has a custom icon. A missing image or no choice says
// nothing; an image that cannot be applied gives one line on standard error,
// "[app-icon] restore failed: " and the error. Never changes the choice.

#include "shell/app.hpp"

namespace ume {

void restore_saved_app_icon(shell::AppHandle& app);

}  // namespace ume
