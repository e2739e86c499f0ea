#pragma once
// The application's entry routine: assembles the application on the shell,
// builds its context on a thread of its own, builds the application and runs
// its event loop. Fatal start-up errors end the process with status 101.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/app_context.hpp"
#include "config/compiled_values.hpp"
#include "lib/navigation_settings.hpp"
#include "lib/setup_app.hpp"
#include "row_cache/row_cache_file.hpp"
#include "shell/app_builder.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/plugins/updater/updater.hpp"
#include "shell/task_pool.hpp"

namespace ume {

inline constexpr const char* kPageApiName = "__UME__";

struct RunInputs {
  std::unique_ptr<shell::Platform> platform;
  std::unique_ptr<shell::TaskPool> tasks;
  CompiledValues values;
  shell::EmbeddedAssets assets;
  SetupSteps setup_steps;
  // Called last before the build; lets a test add to the assembly.
  std::function<void(shell::AppBuilder&)> before_build;
};

// Returns the event loop's exit status.
int run(RunInputs inputs);

// What the shell needs of the context; windows, plugin settings and the
// permission authority move out of it.
shell::ShellConfig shell_config_from(AppContext& context);

// The assembly in order: plugins, state, hooks and the setup hook.
shell::AppBuilder assemble_app(const SetupSteps& setup_steps, const NavigationSettings& navigation,
                               shell::plugins::updater::UpdaterEnvironment updater,
                               DataDirectory data_directory);

}  // namespace ume
