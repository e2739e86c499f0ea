#pragma once
// The one record that describes the application to the shell, built once at
// start-up from compiled-in values and never changed afterwards.

#include "capabilities/permission_authority.hpp"
#include "config/app_config.hpp"
#include "config/compiled_values.hpp"
#include "config/default_window_icon.hpp"
#include "shell/embedded_assets.hpp"
#include "util/result.hpp"

namespace ume {

using shell::EmbeddedAssets;

struct AppContext {
  AppConfig config;
  EmbeddedAssets assets;
  AppPackageInfo package_info;
  PermissionAuthority authority;
  RgbaImage default_window_icon;
};

// Fails only when a compiled-in value (version, URL, pattern, glob) does not parse.
util::Result<AppContext> build_app_context(const CompiledValues& values, EmbeddedAssets assets);

}  // namespace ume
