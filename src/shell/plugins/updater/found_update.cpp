/*
 * Decides from a parsed manifest whether there is an update for this build. Only a strictly newer
 * version counts; the archive then comes from the platform table when the manifest has one, and
 * otherwise from its top-level url and signature.
 */
#include "shell/plugins/updater/found_update.hpp"

namespace shell::plugins::updater {

namespace {

util::Result<UpdateLocation> platform_location(
    const std::map<std::string, UpdateLocation>& platforms, const UpdatePlatform& platform) {
  const auto keys = platform_keys(platform);
  // Keys are tried in the order platform_keys gives them, so the first match wins even when a
  // later key is also present.
  for (const std::string& key : keys) {
    if (const auto found = platforms.find(key); found != platforms.end()) return found->second;
  }
  return util::Error{"none of the fallback platforms `" + keys[0] + "`, `" + keys[1] +
                     "` were found in the response `platforms` object"};
}

util::Result<UpdateLocation> flat_location(const UpdateManifest& manifest) {
  // Both fields are required; a missing one refuses the manifest.
  if (!manifest.url) return util::Error{"the `url` field was not set on the updater response"};
  if (!manifest.signature) {
    return util::Error{"the `signature` field was not set on the updater response"};
  }
  return UpdateLocation{*manifest.url, *manifest.signature};
}

}  // namespace

bool is_newer_version(const util::Version& announced, const util::Version& running) {
  return std::is_gt(util::compare_precedence(announced, running));
}

util::Result<std::optional<FoundUpdate>> found_update(const UpdateManifest& manifest,
                                                      const util::Version& running,
                                                      const UpdatePlatform& platform) {
  // An equal or older version means no update rather than an error.
  if (!is_newer_version(manifest.version, running)) return std::optional<FoundUpdate>{};
  // Once "platforms" is present, the top-level url and signature are ignored.
  auto location = manifest.platforms ? platform_location(*manifest.platforms, platform)
                                     : flat_location(manifest);
  if (!location) return util::Error{location.error()};
  return std::optional<FoundUpdate>{FoundUpdate{manifest.version, std::move(location->url),
                                                std::move(location->signature), manifest.pub_date,
                                                manifest.notes}};
}

}  // namespace shell::plugins::updater
