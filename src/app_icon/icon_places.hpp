#pragma once
// Where the icon images are and which folder gets the custom icon: both
// follow from the running executable's bundle, the nearest folder above it
// whose name ends in ".app" (case-sensitive), as the updater finds it.

#include <filesystem>
#include <optional>

#include "shell/app.hpp"
#include "util/result.hpp"

namespace ume {

// Managed state: the executable as recorded at start-up.
struct AppIconPlaces {
  std::filesystem::path executable;
};

// The bundle's "resources" folder; an error text outside a bundle.
util::Result<std::filesystem::path> resolve_resource_dir(const shell::AppHandle& app);
// The bundle folder; nullopt outside a bundle.
std::optional<std::filesystem::path> main_bundle_app_path(const shell::AppHandle& app);

}  // namespace ume
