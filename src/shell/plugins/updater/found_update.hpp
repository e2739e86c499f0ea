#pragma once
// What a readable manifest means for the running build: no update, or the
// update to download, with the archive of this platform.

#include <optional>
#include <string>

#include "shell/plugins/updater/rfc3339_date_time.hpp"
#include "shell/plugins/updater/update_manifest.hpp"
#include "shell/plugins/updater/update_platform.hpp"
#include "util/result.hpp"
#include "util/semver.hpp"
#include "util/url.hpp"

namespace shell::plugins::updater {

struct FoundUpdate {
  util::Version version;  // as announced; version.to_string() is its display
  util::Url url;
  std::string signature;  // Base64 of a minisign signature file
  std::optional<DateTime> pub_date;
  std::optional<std::string> notes;
};

// Whether `announced` is newer than `running` by semantic-version precedence
// (build metadata plays no part; a pre-release ranks below its release).
bool is_newer_version(const util::Version& announced, const util::Version& running);

// No update unless the manifest's version is newer; otherwise the archive
// under the first platform key that "platforms" holds, or the manifest's own
// "url" and "signature" when it has no "platforms". A manifest that names no
// archive for this platform is an error.
util::Result<std::optional<FoundUpdate>> found_update(const UpdateManifest& manifest,
                                                      const util::Version& running,
                                                      const UpdatePlatform& platform);

}  // namespace shell::plugins::updater
