/*
 * Assembles the application record from the config, the package info and the permission authority
 * in that order, and returns the first failure's error unchanged; the assets pass through as
 * given.
 */
#include "config/app_context.hpp"

namespace ume {

namespace {

util::Result<AppPackageInfo> build_package_info(const CompiledValues& values) {
  // The config keeps the version as text, but it is parsed here, so a version that does not parse
  // fails the whole build.
  auto version = util::parse_version(values.version);
  if (!version) return util::Error{version.error()};
  return AppPackageInfo{std::string(values.product_name), std::move(*version), "ume", "ume Desktop",
                        "ume-desktop"};
}

}  // namespace

util::Result<AppContext> build_app_context(const CompiledValues& values, EmbeddedAssets assets) {
  auto config = build_app_config(values);
  if (!config) return util::Error{config.error()};
  auto package_info = build_package_info(values);
  if (!package_info) return util::Error{package_info.error()};
  auto authority = build_permission_authority({values.site_host, values.development});
  if (!authority) return util::Error{authority.error()};
  return AppContext{std::move(*config), assets, std::move(*package_info), std::move(*authority),
                    default_window_icon()};
}

}  // namespace ume
