/*
 * Assembles the run inputs for the GTK desktop program inside shell::run_process and hands them to
 * run. It sets the engine environment first, then makes the platform with the site's identifier
 * and the command line, and a thread task pool. It adds the compiled values, the embedded assets
 * and the setup steps, with defaults filled in where the caller left a step empty.
 */
#include "lib/app_main.hpp"

#include "app_icon/restore_saved_app_icon.hpp"
#include "auto_update/update_scheduler.hpp"
#include "config/app_config.hpp"
#include "lib/embedded_assets.hpp"
#include "lib/engine_environment.hpp"
#include "lib/run.hpp"
// Holds the GTK platform it makes until run takes it.
#include "shell/backend/platform.hpp"
#include "shell/process_entry.hpp"

namespace ume {

int app_main(int argc, char** argv, const CompiledValues& values,
             std::optional<shell::gtk::GtkOptions::TrustedCertificate> trusted_certificate,
             SetupSteps setup_steps, std::function<void(shell::AppBuilder&)> before_build) {
  return shell::run_process([&] {
    // This comes before the platform or the task pool is made, because it writes the process
    // environment, which must happen before threads start.
    default_engine_environment();
    shell::gtk::GtkOptions options{identifier_for_site(values.site_host),
                                   std::vector<std::string>(argv, argv + argc),
                                   std::move(trusted_certificate)};
    RunInputs inputs;
    inputs.platform = shell::gtk::make_gtk_platform(std::move(options));
    inputs.tasks = std::make_unique<shell::ThreadTaskPool>();
    inputs.values = values;
    inputs.assets = embedded_assets();
    // An empty update_scheduler step gets the background scheduler running
    // check_and_install_update; a caller's own step replaces it whole.
    if (!setup_steps.update_scheduler) {
      setup_steps.update_scheduler = [](shell::AppHandle app) {
        run_update_scheduler(app, check_and_install_update);
      };
    }
    // Likewise, an empty icon step gets restore_saved_app_icon.
    if (!setup_steps.restore_saved_app_icon)
      setup_steps.restore_saved_app_icon = restore_saved_app_icon;
    inputs.setup_steps = std::move(setup_steps);
    inputs.before_build = std::move(before_build);
    return run(std::move(inputs));
  });
}

}  // namespace ume
