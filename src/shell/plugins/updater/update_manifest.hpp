#pragma once
// The update service's answer to a check: one JSON object announcing a version
// and where its archive and signature are. Members other than those below are
// ignored; a member given twice makes the answer unreadable.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "shell/plugins/updater/rfc3339_date_time.hpp"
#include "util/result.hpp"
#include "util/semver.hpp"
#include "util/url.hpp"

namespace shell::plugins::updater {

// A larger answer is unreadable, whatever it holds.
inline constexpr std::size_t kMaxManifestBytes = std::size_t{1} << 20;

// Where one platform's archive is, and its minisign signature (Base64 text).
struct UpdateLocation {
  util::Url url;
  std::string signature;
};

struct UpdateManifest {
  util::Version version;  // "version", or "name"; leading "v"s dropped
  std::optional<std::string> notes;
  std::optional<DateTime> pub_date;
  // "platforms": platform key to location. Only without it are "url" and
  // "signature" read: they name the one archive.
  std::optional<std::map<std::string, UpdateLocation>> platforms;
  std::optional<util::Url> url;
  std::optional<std::string> signature;
};

// The manifest, or why the answer cannot be read as one.
util::Result<UpdateManifest> parse_update_manifest(std::string_view body);

}  // namespace shell::plugins::updater
