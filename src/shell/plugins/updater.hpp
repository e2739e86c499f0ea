#pragma once
// The updater ("updater"): keeps the update endpoints and the public key of
// its settings for the update checks. Pages get no updater command.

#include <string>
#include <string_view>
#include <vector>

#include "shell/plugin.hpp"

namespace shell::plugins {

inline constexpr std::string_view kUpdaterName = "updater";

// Managed state: the settings as given, endpoints in their order.
struct UpdaterSettings {
  std::vector<std::string> endpoints;  // URL templates with {{placeholders}}
  std::string public_key;              // minisign, Base64 of the key file
};

// Settings: { "endpoints": [ ... ], "pubkey": "..." }; both may be absent.
util::Result<Plugin> updater_plugin();

}  // namespace shell::plugins
