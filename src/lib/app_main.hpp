#pragma once
// The desktop program: ume on the GTK backend, started from the command line
// or by the system with a deep link.

#include <functional>
#include <optional>

#include "config/compiled_values.hpp"
#include "lib/setup_app.hpp"
#include "shell/app_builder.hpp"
#include "shell/gtk/gtk_platform.hpp"

namespace ume {

// Runs the application with `values`; returns the process's exit status.
// Test programs pass the certificate of their loopback site, and may add
// setup steps of their own and add to the assembly last before the build. The
// update thread runs the background update passes unless the steps name
// another body for it.
int app_main(
    int argc, char** argv, const CompiledValues& values,
    std::optional<shell::gtk::GtkOptions::TrustedCertificate> trusted_certificate = std::nullopt,
    SetupSteps setup_steps = {}, std::function<void(shell::AppBuilder&)> before_build = {});

}  // namespace ume
