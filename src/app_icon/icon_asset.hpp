#pragma once
// An icon's image file among the application's resources.

#include <filesystem>
#include <string_view>

#include "shell/app.hpp"
#include "util/result.hpp"

namespace ume {

// "<resource dir>/app-icons/<name>.png" when it is a regular file (a link to
// one counts); otherwise "app_icon_missing_asset", or "app_icon_no_resource_dir:"
// with the lookup's text. Callers pass only names of kAppIconNames.
util::Result<std::filesystem::path> resolve_app_icon_asset(const shell::AppHandle& app,
                                                           std::string_view name);

}  // namespace ume
