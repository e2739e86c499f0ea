/*
 * Registers the updater plugin, whose setup reads the endpoints and public key from the plugin's
 * settings into an UpdaterBuilder and stores it in the application state. build_updater_from_state
 * later hands that builder back.
 */
#include "shell/plugins/updater.hpp"

#include "shell/plugins/settings_reader.hpp"

namespace shell::plugins {

namespace {

util::Result<updater::UpdaterBuilder> read_settings(const nlohmann::json& json,
                                                    updater::UpdaterEnvironment environment) {
  auto endpoints = text_list_setting(json, "/endpoints");
  if (!endpoints) return util::Error{endpoints.error()};
  auto public_key = text_setting(json, "/pubkey");
  if (!public_key) return util::Error{public_key.error()};
  return updater::UpdaterBuilder{std::move(*endpoints), std::move(*public_key),
                                 std::move(environment)};
}

}  // namespace

util::Result<Plugin> updater_plugin(updater::UpdaterEnvironment environment) {
  return PluginBuilder(std::string(kUpdaterName))
      .setup([environment = std::move(environment)](AppHandle& app,
                                                    const nlohmann::json& json) -> util::Status {
        auto builder = read_settings(json, environment);
        // A settings error fails the setup, and no builder is stored.
        if (!builder) return util::Error{builder.error()};
        app.state().insert(std::make_shared<updater::UpdaterBuilder>(std::move(*builder)));
        return util::ok_status();
      })
      .build();
}

util::Result<updater::UpdaterBuilder> build_updater_from_state(const AppHandle& app) {
  const auto builder = app.state().get<updater::UpdaterBuilder>();
  if (!builder) return util::Error{"the updater plugin is not part of this application"};
  // Returns a copy of the stored builder, so changes a caller makes do not reach the shared one.
  return *builder;
}

}  // namespace shell::plugins
