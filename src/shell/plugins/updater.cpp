#include "shell/plugins/updater.hpp"

#include "shell/app.hpp"

namespace shell::plugins {

namespace {

util::Result<UpdaterSettings> read_settings(const nlohmann::json& json) {
  UpdaterSettings settings;
  if (!json.is_object()) return settings;
  if (const auto endpoints = json.find("endpoints"); endpoints != json.end()) {
    if (!endpoints->is_array()) return util::Error{"endpoints must be a list of texts"};
    for (const nlohmann::json& endpoint : *endpoints) {
      if (!endpoint.is_string()) return util::Error{"endpoints must be a list of texts"};
      settings.endpoints.push_back(endpoint.get<std::string>());
    }
  }
  if (const auto key = json.find("pubkey"); key != json.end()) {
    if (!key->is_string()) return util::Error{"pubkey must be a text"};
    settings.public_key = key->get<std::string>();
  }
  return settings;
}

}  // namespace

util::Result<Plugin> updater_plugin() {
  return PluginBuilder(std::string(kUpdaterName))
      .setup([](AppHandle& app, const nlohmann::json& json) -> util::Status {
        auto settings = read_settings(json);
        if (!settings) return util::Error{settings.error()};
        app.state().insert(std::make_shared<UpdaterSettings>(std::move(*settings)));
        return util::ok_status();
      })
      .build();
}

}  // namespace shell::plugins
