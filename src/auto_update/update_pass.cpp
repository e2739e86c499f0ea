/*
 * Runs one updater cycle, built fresh from managed state on each call, and returns the new version
 * or nothing. The background pass wraps it and records and announces any installed version.
 */
#include "auto_update/update_pass.hpp"

#include "auto_update/update_readiness.hpp"
#include "shell/invoke.hpp"
#include "shell/plugins/updater.hpp"

namespace ume {

util::Result<std::optional<std::string>> install_available_update(const shell::AppHandle& app) {
  using shell::plugins::updater::Updater;
  auto builder = shell::plugins::build_updater_from_state(app);
  if (!builder) return util::Error{builder.error()};
  auto updater = Updater::build(std::move(*builder));
  if (!updater) return util::Error{updater.error()};
  auto found = updater->check();
  if (!found) return util::Error{found.error()};
  // Finding no newer version gives an empty value rather than an error, so callers can tell the
  // two apart.
  if (!*found) return std::optional<std::string>{};
  auto archive = updater->download(**found);
  if (!archive) return util::Error{archive.error()};
  if (const util::Status installed = updater->install(*archive); !installed) {
    return util::Error{installed.error()};
  }
  return std::optional<std::string>{(*found)->version.to_string()};
}

UpdatePassOutcome check_and_install_update(const shell::AppHandle& app) {
  auto installed = install_available_update(app);
  if (!installed) return FailedUpdate{installed.error()};
  if (!*installed) return NothingToInstall{};
  const std::string& version = **installed;
  // Stored before the event, so a page that asks update_state on hearing it already gets the
  // version. Without the state, the event still goes out.
  if (const auto readiness = app.state().get<UpdateReadiness>()) readiness->store(version);
  // A page that misses the event still reads the version through update_state.
  (void)app.emit(kUpdateReadyEvent, shell::json_text(version));
  return InstalledUpdate{version};
}

}  // namespace ume
