/*
 * Builds the JSON settings for the deep-link and updater plugins, keyed by plugin name.
 */
#include "config/plugin_settings.hpp"

namespace ume {

namespace {

nlohmann::json deep_link_settings(std::string_view scheme) {
  // With scheme ume this gives {"desktop":{"schemes":["ume"]}}.
  return {{"desktop", {{"schemes", nlohmann::json::array({std::string(scheme)})}}}};
}

nlohmann::json updater_settings(const UpdaterEndpoints& updater) {
  const std::string primary = "https://" + std::string(updater.primary_host) +
                              "/api/desktop/update/{{target}}/{{arch}}/{{current_version}}";
  const std::string fallback = "https://" + std::string(updater.fallback_host) +
                               "/downloads/updates/{{target}}-{{arch}}.json";
  return {
      {"endpoints", nlohmann::json::array({primary, fallback})},
      {"pubkey", std::string(updater.public_key)},
      {"windows", {{"installMode", "passive"}}},
  };
}

}  // namespace

PluginSettings build_plugin_settings(std::string_view deep_link_scheme,
                                     const UpdaterEndpoints& updater) {
  PluginSettings settings;
  settings.insert_or_assign("deep-link", deep_link_settings(deep_link_scheme));
  settings.insert_or_assign("updater", updater_settings(updater));
  return settings;
}

}  // namespace ume
