/*
 * Puts the application together and runs it. assemble_app registers the plugins, managed state,
 * hooks, command handler, reopen handler and setup hook on a builder. run then lets an optional
 * test callback extend that builder, builds the context on its own thread, turns the context into
 * the shell configuration, and builds and runs the app. A plugin that fails to construct, a
 * duplicate managed state or a failed build ends the process through exit_fatal.
 */
#include "lib/run.hpp"

#include "app_icon/icon_places.hpp"
#include "auto_update/update_readiness.hpp"
#include "auto_update/updater_environment.hpp"
#include "config/app_config.hpp"
#include "config/app_data_dir.hpp"
#include "config/context_thread.hpp"
#include "lib/command_table.hpp"
#include "lib/content_process_termination.hpp"
#include "lib/native_caps.hpp"
#include "lib/navigation_hooks.hpp"
#include "lib/permission_gate.hpp"
#include "lib/second_launch.hpp"
#include "lib/window_chrome.hpp"
#include "lib/window_closing.hpp"
#include "load_watchdog/site_load_state.hpp"
#include "row_cache/open_row_cache.hpp"
// Hands the platform on to the builder.
#include "shell/backend/platform.hpp"
#include "shell/plugins/deep_link.hpp"
#include "shell/plugins/opener.hpp"
#include "shell/plugins/sql.hpp"
#include "shell/plugins/updater.hpp"
#include "shell/process_entry.hpp"

namespace ume {

namespace {

// A plugin that fails to construct ends the start-up; the assembly never goes on without it.
void add_plugin(shell::AppBuilder& builder, util::Result<shell::Plugin> plugin) {
  if (!plugin) shell::exit_fatal("error while running ume desktop: " + plugin.error());
  builder.plugin(std::move(*plugin));
}

template <class State>
void manage_new(shell::AppBuilder& builder, std::string_view type_name) {
  // manage returns false when the type is already managed. That is fatal for these states, unlike
  // the icon places and data directory, whose results are dropped.
  if (!builder.manage(std::make_shared<State>())) {
    shell::exit_fatal("error while running ume desktop: " + std::string(type_name) +
                      " is already managed");
  }
}

// The windows' look, and what closes with the main window.
void on_window_event(shell::AppHandle& app, const std::string& window,
                     const shell::WindowEvent& event) {
  // Styling runs first, then the closing rule, for every event of every window.
  on_window_event_style(app, window, event);
  close_with_main_window(app, window, event);
}

}  // namespace

shell::ShellConfig shell_config_from(AppContext& context) {
  shell::ShellConfig config;
  // Moved out, so the context's windows and plugin settings are left empty afterwards.
  config.windows = std::move(context.config.windows);
  config.plugin_settings = std::move(context.config.plugins);
  config.assets = context.assets;
  config.permission_check =
      permission_gate(std::make_shared<const PermissionAuthority>(std::move(context.authority)));
  config.page_api_name = kPageApiName;
  const RgbaImage& icon = context.default_window_icon;
  // The context icon's pixels are copied into a shell image, with its width and height cast to
  // int.
  config.default_icon = shell::Image{static_cast<int>(icon.width),
                                     static_cast<int>(icon.height),
                                     {icon.pixels.begin(), icon.pixels.end()}};
  return config;
}

shell::AppBuilder assemble_app(const SetupSteps& setup_steps, const NavigationSettings& navigation,
                               shell::plugins::updater::UpdaterEnvironment updater,
                               DataDirectory data_directory) {
  shell::AppBuilder builder;
  // Before the updater takes its environment: the icons live in the same bundle.
  (void)builder.manage(std::make_shared<AppIconPlaces>(AppIconPlaces{updater.executable}));
  add_plugin(builder, shell::plugins::opener_plugin(kPageApiName));
  add_plugin(builder, shell::plugins::sql_plugin(row_cache_resolver()));
  add_plugin(builder, external_navigation_plugin(navigation.site_host));
  add_plugin(builder, shell::plugins::deep_link_plugin());
  add_plugin(builder, shell::plugins::updater_plugin(std::move(updater)));
  manage_new<UpdateReadiness>(builder, "UpdateReadiness");
  // This single SiteLoadState is the one the navigation plugin, the load watchdogs and the update
  // thread all look up.
  manage_new<SiteLoadState>(builder, "SiteLoadState");
  (void)builder.manage(
      std::make_shared<AppDataDirectory>(AppDataDirectory{std::move(data_directory)}));
  add_plugin(builder, native_caps_plugin());
  builder.hooks({.on_page_load = reinject_native_caps,
                 .on_content_process_terminated = content_process_termination_hook(),
                 .on_window_event = on_window_event});
  builder.command_handler(dispatch_command);
  builder.on_reopen(present_main_window);
  // Captures copies because the setup hook runs later, once the event loop is ready, after the
  // referenced arguments may be gone.
  builder.setup([setup_steps, navigation](shell::AppHandle& app) {
    return setup_app(app, setup_steps, navigation);
  });
  return builder;
}

int run(RunInputs inputs) {
  shell::AppBuilder builder =
      assemble_app(inputs.setup_steps, NavigationSettings::from(inputs.values),
                   updater_environment(inputs.values, shell::executable_path()),
                   [identifier = identifier_for_site(inputs.values.site_host)] {
                     // The directory is resolved from the site host's identifier and the process's
                     // data-directory sources.
                     return app_data_dir(identifier, data_dir_sources_from_process());
                   });
  // The test callback runs after the whole assembly and before the build, so it sees everything
  // registered above.
  if (inputs.before_build) inputs.before_build(builder);
  // The context is built only after assembly, and its windows, plugin settings and authority go
  // into the shell configuration.
  AppContext context = build_app_context_on_context_thread(inputs.values, inputs.assets);
  auto app = std::move(builder).build(shell_config_from(context), std::move(inputs.platform),
                                      std::move(inputs.tasks));
  if (!app) shell::exit_fatal("error while running ume desktop: " + app.error());
  return app->run();
}

}  // namespace ume
