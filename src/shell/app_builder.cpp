/*
 * App owns the core and shuts it down when destroyed. AppBuilder gathers plugins, hooks, handlers
 * and managed state in an AppParts until build moves them into a new AppCore. Build checks the
 * configuration and plugin names, makes the invoke key and constructs the core. It then runs each
 * plugin's setup before returning the App, whose run starts the event loop.
 */
#include "shell/app_builder.hpp"

#include <set>

#include "shell/app_core.hpp"
#include "shell/app_parts.hpp"
#include "shell/backend/platform.hpp"
#include "shell/invoke_key.hpp"

namespace shell {

App::App(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

// A moved-from App holds no core, so only the App that still owns the core shuts it down.
App::~App() {
  if (core_) core_->shut_down();
}

AppHandle App::handle() const { return core_->handle(); }

int App::run() { return core_->run(); }

AppBuilder::AppBuilder() : parts_(std::make_unique<AppParts>()) {}
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;
AppBuilder& AppBuilder::operator=(AppBuilder&&) noexcept = default;
AppBuilder::~AppBuilder() = default;

ManagedState& AppBuilder::state() { return parts_->state; }
const ManagedState& AppBuilder::state() const { return parts_->state; }

AppBuilder& AppBuilder::plugin(Plugin plugin) {
  parts_->plugins.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::hooks(WebviewHooks hooks) {
  parts_->hooks.push_back(std::move(hooks));
  return *this;
}

AppBuilder& AppBuilder::command_handler(CommandHandler handler) {
  parts_->command_handler = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  parts_->setup = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::on_reopen(ReopenHook hook) {
  parts_->on_reopen = std::move(hook);
  return *this;
}

util::Result<App> AppBuilder::build(ShellConfig config, std::unique_ptr<Platform> platform,
                                    std::unique_ptr<TaskPool> tasks) && {
  if (!config.permission_check) return util::Error{"no permission check was given"};
  // insert reports false for a name already seen: plugins added as "sql", "fs", "sql" fail on the
  // third.
  std::set<std::string> names;
  for (const Plugin& plugin : parts_->plugins) {
    if (!names.insert(plugin.name).second) {
      return util::Error{"plugin \"" + plugin.name + "\" was added twice"};
    }
  }
  auto key = make_invoke_key();
  if (!key) return util::Error{key.error()};
  auto core = std::make_shared<AppCore>(std::move(config), std::move(*parts_), std::move(platform),
                                        std::move(tasks), std::move(*key));
  AppHandle app = core->handle();
  for (const Plugin& plugin : core->parts().plugins) {
    if (!plugin.setup) continue;
    const auto settings = core->config().plugin_settings.find(plugin.name);
    // A plugin with no entry in plugin_settings is given this null JSON value.
    const nlohmann::json none;
    // Setups run in the order the plugins were added; the first failure stops the rest, and its
    // error is prefixed with the plugin's name.
    const util::Status set_up = plugin.setup(
        app, settings == core->config().plugin_settings.end() ? none : settings->second);
    if (!set_up) return util::Error{"plugin \"" + plugin.name + "\": " + set_up.error()};
  }
  return App(std::move(core));
}

}  // namespace shell
