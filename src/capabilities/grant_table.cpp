/*
 * Expands the compiled-in key groups into a grant map. Each key gets one grant per origin pattern,
 * or two per pattern for the doubled keys, and each grant is limited to windows matching "main" or
 * "print-*". A pattern or glob that fails to compile aborts the whole build.
 */
#include "capabilities/grant_table.hpp"

#include <algorithm>
#include <iterator>

#include "capabilities/grant_keys.hpp"

namespace ume {

namespace {

constexpr std::string_view kWindowGlobs[] = {"main", "print-*"};
constexpr std::string_view kDevelopmentServer = "http://localhost:3000";

util::Result<CommandGrant> make_grant(std::string_view pattern_text) {
  CommandGrant grant;
  // An empty text leaves remote_pattern null, which makes the grant local-only.
  if (!pattern_text.empty()) {
    auto pattern = util::UrlPattern::compile(pattern_text);
    if (!pattern) return util::Error{pattern.error()};
    grant.origin.remote_pattern = std::make_shared<const util::UrlPattern>(std::move(*pattern));
  }
  for (std::string_view text : kWindowGlobs) {
    auto glob = util::Glob::compile(text);
    if (!glob) return util::Error{glob.error()};
    grant.window_globs.push_back(std::move(*glob));
  }
  return grant;
}

// The pattern texts of one key's grants, in order; "" stands for Local.
std::vector<std::string> grant_pattern_texts(const GrantSettings& settings) {
  std::vector<std::string> texts = {"", "https://" + std::string(settings.site_host),
                                    "https://*." + std::string(settings.site_host)};
  if (settings.development) texts.emplace_back(kDevelopmentServer);
  return texts;
}

bool is_doubled(std::string_view key) {
  return std::find(std::begin(grant_keys::kDoubledKeys), std::end(grant_keys::kDoubledKeys), key) !=
         std::end(grant_keys::kDoubledKeys);
}

// Each key gets grants of its own: no compiled pattern is shared between keys.
util::Result<std::vector<CommandGrant>> make_grants(const std::vector<std::string>& texts,
                                                    int repeats) {
  std::vector<CommandGrant> grants;
  // Each round repeats the whole list, so a doubled key's grants run local, site, subdomains, then
  // the same again.
  for (int round = 0; round < repeats; ++round) {
    for (const std::string& text : texts) {
      auto grant = make_grant(text);
      if (!grant) return util::Error{grant.error()};
      grants.push_back(std::move(*grant));
    }
  }
  return grants;
}

}  // namespace

util::Result<GrantTable> build_grant_table(const GrantSettings& settings) {
  const std::vector<std::string> texts = grant_pattern_texts(settings);
  GrantTable table;
  for (const grant_keys::Group& group : grant_keys::kGroups) {
    for (std::string_view command : group.commands) {
      std::string key = std::string(group.prefix) + std::string(command);
      auto grants = make_grants(texts, is_doubled(key) ? 2 : 1);
      if (!grants) return util::Error{grants.error()};
      // Keys are unique by the compile-time check, so no earlier entry is overwritten.
      table.allowed.insert_or_assign(std::move(key), std::move(*grants));
    }
  }
  // denied is left empty.
  table.has_app_manifest = true;
  return table;
}

}  // namespace ume
