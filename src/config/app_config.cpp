/*
 * Builds the application's configuration from compiled-in values; only the parse of the
 * development URL can fail, and its error text names that URL.
 */
#include "config/app_config.hpp"

namespace ume {

std::string identifier_for_site(std::string_view site_host) {
  std::string identifier;
  while (!site_host.empty()) {
    // Peels labels from the right: for "site.test" it appends "test.", then, with no dot left in
    // "site", appends "site." and empties the host; an empty host yields just "desktop".
    const std::size_t dot = site_host.rfind('.');
    const std::size_t label_start = dot == std::string_view::npos ? 0 : dot + 1;
    identifier.append(site_host.substr(label_start)).push_back('.');
    site_host = site_host.substr(0, dot == std::string_view::npos ? 0 : dot);
  }
  return identifier + "desktop";
}

util::Result<AppConfig> build_app_config(const CompiledValues& values) {
  auto development_url = util::parse_url(values.development_url);
  if (!development_url) {
    return util::Error{"development URL \"" + std::string(values.development_url) +
                       "\": " + development_url.error()};
  }
  AppConfig config;
  config.product_name = std::string(values.product_name);
  config.version = std::string(values.version);
  config.identifier = identifier_for_site(values.site_host);
  config.windows = {main_window_entry(values.product_name)};
  config.development_url = std::move(*development_url);
  // These are fixed relative paths and are not taken from the compiled values.
  config.icon_paths = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                       "icons/icon.icns", "icons/icon.ico"};
  config.plugins = build_plugin_settings(
      values.deep_link_scheme,
      {values.update_primary_host, values.update_fallback_host, values.update_public_key});
  return config;
}

}  // namespace ume
