#pragma once
// The application's own commands, as pages call them by their bare names.

#include "shell/app.hpp"
#include "shell/invoke.hpp"

namespace ume {

// Takes the request when it names one of the application's commands (exact
// bytes); otherwise leaves it to the shell's command-not-found answer.
bool dispatch_command(shell::AppHandle& app, shell::InvokeRequest& request);

}  // namespace ume
