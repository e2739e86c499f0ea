/*
 * Decides whether a call from a page may run a command. classify_call_origin reduces the page URL
 * to Local or remote. check_command_permission first decides whether the grant table is consulted
 * at all; if it is, resolve_command_access applies denials before allowances. Denials are matched
 * on origin only, while an allowance also needs one of its webview or window globs to match the
 * call's label.
 */
#include "capabilities/permission_check.hpp"

#include <algorithm>

namespace ume {

namespace {

bool origin_meets(const CallOrigin& grant, const PageOrigin& call) {
  // A local side meets only another local side; only when both sides are remote does the grant's
  // pattern decide.
  if (grant.is_local() || call.is_local()) return grant.is_local() && call.is_local();
  return grant.remote_pattern->matches(*call.remote_url);
}

bool any_glob_matches(const std::vector<util::Glob>& globs, std::string_view label) {
  return std::any_of(globs.begin(), globs.end(),
                     [&](const util::Glob& glob) { return glob.matches(label); });
}

bool grant_matches(const CommandGrant& grant, const CallSite& call) {
  // Either label is enough: a grant whose window glob matches passes even if none of its webview
  // globs does.
  return origin_meets(grant.origin, call.origin) &&
         (any_glob_matches(grant.webview_globs, call.webview_label) ||
          any_glob_matches(grant.window_globs, call.window_label));
}

}  // namespace

PageOrigin classify_call_origin(const util::Url& page_url, const LocalPages& local) {
  const bool on_asset_origin =
      page_url.scheme() == local.asset_scheme && page_url.host() == local.asset_host;
  const bool on_content_scheme =
      std::find(local.content_schemes.begin(), local.content_schemes.end(), page_url.scheme()) !=
      local.content_schemes.end();
  if (on_asset_origin || on_content_scheme) return PageOrigin{};
  return PageOrigin{page_url};
}

std::optional<std::vector<CommandGrant>> resolve_command_access(const GrantTable& table,
                                                                std::string_view command_key,
                                                                const CallSite& call) {
  // A denial is checked before any allowance and ignores labels, so one denied grant whose origin
  // meets the call refuses it.
  if (const auto denied = table.denied.find(command_key); denied != table.denied.end()) {
    const bool refused = std::any_of(
        denied->second.begin(), denied->second.end(),
        [&](const CommandGrant& grant) { return origin_meets(grant.origin, call.origin); });
    if (refused) return std::nullopt;
  }
  const auto allowed = table.allowed.find(command_key);
  if (allowed == table.allowed.end()) return std::nullopt;
  std::vector<CommandGrant> matching;
  for (const CommandGrant& grant : allowed->second) {
    if (grant_matches(grant, call)) matching.push_back(grant);
  }
  if (matching.empty()) return std::nullopt;
  return matching;
}

util::Result<std::vector<CommandGrant>> check_command_permission(const GrantTable& table,
                                                                 std::string_view command_key,
                                                                 const CallSite& call) {
  const bool is_plugin_command = command_key.starts_with("plugin:");
  // Example: a local page calling a key without the "plugin:" prefix, when there is no app
  // manifest, skips the table and gets success with an empty grant list; any remote call or plugin
  // key goes to the table.
  const bool table_decides = is_plugin_command || table.has_app_manifest || !call.origin.is_local();
  if (!table_decides) return std::vector<CommandGrant>{};
  auto grants = resolve_command_access(table, command_key, call);
  if (!grants) {
    return util::Error{"Command " + std::string(command_key) + " not allowed by ACL"};
  }
  return std::move(*grants);
}

}  // namespace ume
