#pragma once
// The updater ("updater"): keeps the update endpoints and the public key of
// its settings, with what the program says about itself, for the updates it
// builds. Pages get no updater command.

#include <string_view>

#include "shell/app.hpp"
#include "shell/plugin.hpp"
#include "shell/plugins/updater/updater.hpp"

namespace shell::plugins {

inline constexpr std::string_view kUpdaterName = "updater";

// Settings: { "endpoints": [ ... ], "pubkey": "..." }; both may be absent (an
// updater built without endpoints then refuses to work).
util::Result<Plugin> updater_plugin(updater::UpdaterEnvironment environment);

// Any thread: an updater builder filled from the plugin's settings; an error
// when the plugin is not part of the application.
util::Result<updater::UpdaterBuilder> build_updater_from_state(const AppHandle& app);

}  // namespace shell::plugins
