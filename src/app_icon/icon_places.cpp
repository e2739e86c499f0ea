/*
 * Finds the running executable's bundle with the updater's bundle lookup, starting from the
 * executable kept in AppIconPlaces state. The resource folder and the bundle path both come from
 * that one lookup.
 */
#include "app_icon/icon_places.hpp"

#include "shell/plugins/updater/bundle_install.hpp"

namespace ume {

namespace {

util::Result<std::filesystem::path> bundle_of(const shell::AppHandle& app) {
  const auto places = app.state().get<AppIconPlaces>();
  if (!places) return util::Error{"the running executable is unknown"};
  auto location = shell::plugins::updater::bundle_of_executable(places->executable);
  if (!location) return util::Error{location.error()};
  return location->bundle;
}

}  // namespace

util::Result<std::filesystem::path> resolve_resource_dir(const shell::AppHandle& app) {
  auto bundle = bundle_of(app);
  if (!bundle) return bundle;
  return *bundle / "resources";
}

std::optional<std::filesystem::path> main_bundle_app_path(const shell::AppHandle& app) {
  auto bundle = bundle_of(app);
  // The reason is dropped: missing state and a location outside a bundle both give nullopt.
  if (!bundle) return std::nullopt;
  return *bundle;
}

}  // namespace ume
