/*
 * Reads an update service's answer into an UpdateManifest. parse_update_manifest bounds the size
 * and parses JSON that refuses repeated members. read_manifest then reads the version, notes,
 * publication date and platforms in that order and returns the first error it meets. All the small
 * readers share one rule through member: an absent member and a null one are alike. The top-level
 * url and signature are read only when there is no platforms member.
 */
#include "shell/plugins/updater/update_manifest.hpp"

#include <algorithm>
#include <utility>

#include "shell/plugins/updater/unique_member_json.hpp"

namespace shell::plugins::updater {

namespace {

using Json = nlohmann::json;

// A member that is absent or null is not given.
const Json* member(const Json& object, const std::string& name) {
  const auto found = object.find(name);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

util::Result<std::optional<std::string>> optional_text(const Json& object,
                                                       const std::string& name) {
  const Json* value = member(object, name);
  if (!value) return std::optional<std::string>{};
  // "notes": 3 fails with `the member "notes" is not a text`, while "notes": null is taken as no
  // notes.
  if (!value->is_string()) return util::Error{"the member \"" + name + "\" is not a text"};
  return std::optional<std::string>{value->get<std::string>()};
}

util::Result<std::optional<util::Url>> optional_url(const Json& object) {
  auto text = optional_text(object, "url");
  if (!text) return util::Error{text.error()};
  if (!*text) return std::optional<util::Url>{};
  auto url = util::parse_url(**text);
  if (!url) return util::Error{"the member \"url\" is not a URL: " + url.error()};
  return std::optional<util::Url>{std::move(*url)};
}

util::Result<util::Version> read_version(const Json& object) {
  // Both given is refused even when they agree.
  if (member(object, "name") && member(object, "version")) {
    return util::Error{
        "the members \"name\" and \"version\" are both given; they name the same thing"};
  }
  // With "name" absent or null, the "version" member is read, so a manifest with neither reports
  // "version" as missing.
  const std::string name = member(object, "name") ? "name" : "version";
  auto text = optional_text(object, name);
  if (!text) return util::Error{text.error()};
  if (!*text) return util::Error{"the member \"version\" is missing"};
  std::string_view version = **text;
  // Strips every leading 'v': "vv1.2.3" becomes "1.2.3". For text made only of 'v's,
  // find_first_not_of gives npos, the min caps it at the size, and an empty view goes to
  // parse_version.
  version.remove_prefix(std::min(version.find_first_not_of('v'), version.size()));
  return util::parse_version(version);
}

util::Result<std::optional<DateTime>> read_pub_date(const Json& object) {
  auto text = optional_text(object, "pub_date");
  if (!text) return util::Error{text.error()};
  if (!*text) return std::optional<DateTime>{};
  auto date_time = parse_rfc3339_date_time(**text);
  if (!date_time) return util::Error{"invalid value for `pub_date`: " + date_time.error()};
  return std::optional<DateTime>{*date_time};
}

util::Result<UpdateLocation> read_location(const std::string& key, const Json& entry) {
  // Each error is prefixed with the key, as in `the platform "linux-x86_64": not an object`.
  const std::string where = "the platform \"" + key + "\": ";
  if (!entry.is_object()) return util::Error{where + "not an object"};
  auto url = optional_url(entry);
  if (!url) return util::Error{where + url.error()};
  auto signature = optional_text(entry, "signature");
  if (!signature) return util::Error{where + signature.error()};
  // The url is type-checked and parsed before the signature is looked at, so an unparsable url is
  // reported even when the signature is missing too.
  if (!*url || !*signature)
    return util::Error{where + "\"url\" and \"signature\" are both required"};
  return UpdateLocation{std::move(**url), std::move(**signature)};
}

using Platforms = std::map<std::string, UpdateLocation>;

util::Result<std::optional<Platforms>> read_platforms(const Json& object) {
  const Json* value = member(object, "platforms");
  // Absent or null gives no map, while "platforms": {} gives an empty one, which still stops
  // read_manifest from reading the top-level url and signature.
  if (!value) return std::optional<Platforms>{};
  if (!value->is_object()) return util::Error{"the member \"platforms\" is not an object"};
  Platforms platforms;
  for (const auto& [key, entry] : value->items()) {
    auto location = read_location(key, entry);
    // One bad entry makes the whole manifest unreadable, not just that platform.
    if (!location) return util::Error{location.error()};
    platforms.emplace(key, std::move(*location));
  }
  return std::optional<Platforms>{std::move(platforms)};
}

util::Result<UpdateManifest> read_manifest(const Json& object) {
  auto version = read_version(object);
  if (!version) return util::Error{version.error()};
  auto notes = optional_text(object, "notes");
  if (!notes) return util::Error{notes.error()};
  auto pub_date = read_pub_date(object);
  if (!pub_date) return util::Error{pub_date.error()};
  auto platforms = read_platforms(object);
  if (!platforms) return util::Error{platforms.error()};
  UpdateManifest manifest{
      std::move(*version), std::move(*notes), *pub_date, std::move(*platforms), {}, {}};
  // With platforms present, a top-level "url": 5 is never looked at; without them, url and
  // signature may each still be absent.
  if (manifest.platforms) return manifest;
  auto url = optional_url(object);
  if (!url) return util::Error{url.error()};
  auto signature = optional_text(object, "signature");
  if (!signature) return util::Error{signature.error()};
  manifest.url = std::move(*url);
  manifest.signature = std::move(*signature);
  return manifest;
}

}  // namespace

util::Result<UpdateManifest> parse_update_manifest(std::string_view body) {
  // kMaxManifestBytes is 1 << 20 = 1,048,576 bytes, checked before any parsing; a body of exactly
  // that size is let through.
  if (body.size() > kMaxManifestBytes)
    return util::Error{"the update manifest is larger than 1 MiB"};
  auto json = parse_json_with_unique_members(body);
  if (!json) return util::Error{json.error()};
  // A valid JSON array or string is refused here, since the readers below expect an object.
  if (!json->is_object()) return util::Error{"the update manifest is not a JSON object"};
  return read_manifest(*json);
}

}  // namespace shell::plugins::updater
