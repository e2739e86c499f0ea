#pragma once
// The compiled-in configuration and package information of the application.

#include <string>
#include <string_view>
#include <vector>

#include "config/compiled_values.hpp"
#include "config/plugin_settings.hpp"
#include "config/window_entry.hpp"
#include "util/result.hpp"
#include "util/semver.hpp"
#include "util/url.hpp"

namespace ume {

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowEntry> windows;
  bool global_page_api = true;  // the page API object is defined in every page
  util::Url development_url;    // not used at run time: pages come from embedded files
  std::string frontend_dist = "../src";
  std::vector<std::string> icon_paths;
  PluginSettings plugins;
};

struct AppPackageInfo {
  std::string name;
  util::Version version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// The labels of the site's domain in reverse order, then "desktop", joined by
// dots: "site.test" gives "test.site.desktop".
std::string identifier_for_site(std::string_view site_host);

// Fails only when the development URL does not parse.
util::Result<AppConfig> build_app_config(const CompiledValues& values);

}  // namespace ume
