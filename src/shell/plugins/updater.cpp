#include "shell/plugins/updater.hpp"

#include "shell/app.hpp"
#include "shell/plugins/settings_reader.hpp"

namespace shell::plugins {

namespace {

util::Result<UpdaterSettings> read_settings(const nlohmann::json& json) {
  auto endpoints = text_list_setting(json, "/endpoints");
  if (!endpoints) return util::Error{endpoints.error()};
  auto public_key = text_setting(json, "/pubkey");
  if (!public_key) return util::Error{public_key.error()};
  return UpdaterSettings{std::move(*endpoints), std::move(*public_key)};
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
