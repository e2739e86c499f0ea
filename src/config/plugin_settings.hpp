#pragma once
// The settings handed to the shell's plugins, by plugin name.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ume {

// JSON objects keep their members ordered by key (nlohmann::json's std::map).
using PluginSettings = std::unordered_map<std::string, nlohmann::json>;

struct UpdaterEndpoints {
  std::string_view primary_host;
  std::string_view fallback_host;
  std::string_view public_key;  // minisign, Base64 of the two-line key file
};

// "deep-link" (the application's URL scheme) and "updater" (endpoints, key).
PluginSettings build_plugin_settings(std::string_view deep_link_scheme,
                                     const UpdaterEndpoints& updater);

}  // namespace ume
