#pragma once
// What the application hands the shell when it builds: its windows, plugin
// settings, embedded files, the permission check and the page API's name.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/embedded_assets.hpp"
#include "shell/image.hpp"
#include "shell/window_config.hpp"
#include "util/result.hpp"
#include "util/url.hpp"

namespace shell {

// The shell serves its embedded files on this origin, and on the asset host
// where a page is served over http or https instead.
inline constexpr std::string_view kAssetScheme = "app";
inline constexpr std::string_view kAssetSchemeHost = "localhost";
inline constexpr std::string_view kAssetHost = "app.localhost";
// Pages send their command requests on this scheme.
inline constexpr std::string_view kIpcScheme = "ipc";

// One call to judge: the command key exactly as the page passed it, where the
// call comes from, and the calling page's URL as the engine reported it.
struct CallerInfo {
  std::string_view command;
  std::string_view window_label;
  std::string_view webview_label;
  const util::Url& page_url;
};

// Passes, or fails with the refusal text the page receives.
using PermissionCheck = std::function<util::Status(const CallerInfo&)>;

struct ShellConfig {
  std::vector<WindowConfig> windows;
  std::unordered_map<std::string, nlohmann::json> plugin_settings;
  EmbeddedAssets assets;
  PermissionCheck permission_check;
  // The frozen global through which pages reach the shell ("__APP__").
  std::string page_api_name;
  // The application's icon on every window until it sets another.
  std::optional<Image> default_icon;
};

}  // namespace shell
