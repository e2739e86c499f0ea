/*
 * Builds the grant table for host site.test in release and development builds and checks its
 * shape. It covers which keys the table holds, in what order, and which origin patterns and window
 * globs each grant carries. It also checks that every granted command agrees with the compiled
 * permission manifests. manifest_of and manifest_table map each key back to the kManifestTables
 * entry that describes its command.
 */
#include "capabilities/grant_table.hpp"

#include <gtest/gtest.h>

#include <set>

#include "capabilities/manifest_tables.hpp"

namespace ume {
namespace {

constexpr std::string_view kHost = "site.test";

// Reports the build error as a failure and otherwise moves the table out of the result.
GrantTable built(bool development) {
  auto table = build_grant_table({kHost, development});
  EXPECT_TRUE(table.ok()) << (table.ok() ? "" : table.error());
  return std::move(table.value());
}

// Renders a grant's origin as the expectations spell it: Local for local grants, otherwise the
// remote pattern's text.
std::string pattern_text(const CommandGrant& grant) {
  return grant.origin.is_local() ? "Local" : grant.origin.remote_pattern->text();
}

// The seven keys whose grant list holds the full origin list twice rather than once.
bool is_doubled(const std::string& key) {
  static const std::set<std::string> doubled = {
      "plugin:event|emit",         "plugin:event|emit_to",     "plugin:event|listen",
      "plugin:event|unlisten",     "plugin:window|is_focused", "plugin:window|is_fullscreen",
      "plugin:window|is_maximized"};
  return doubled.contains(key);
}

// Every key carries its origins in the order Local, the site, its subdomains, then the dev server
// in development builds. For the seven doubled keys the list repeats twice, and each grant allows
// windows main and print-* with no webview globs. Release holds (125 − 7) × 3 + 7 × 6 = 396 grants
// and development (125 − 7) × 4 + 7 × 8 = 528.
TEST(GrantTable, HoldsEveryKeyWithItsGrantsInOrder) {
  for (const bool development : {false, true}) {
    SCOPED_TRACE(development ? "development build" : "release build");
    const GrantTable table = built(development);
    std::vector<std::string> expected_texts = {"Local", "https://site.test", "https://*.site.test"};
    if (development) expected_texts.push_back("http://localhost:3000");

    std::size_t grants = 0;
    std::size_t doubled = 0;
    for (const auto& [key, list] : table.allowed) {
      const int rounds = is_doubled(key) ? 2 : 1;
      doubled += rounds == 2;
      ASSERT_EQ(list.size(), expected_texts.size() * rounds) << key;
      for (std::size_t i = 0; i < list.size(); ++i) {
        // Indexing modulo the list size restarts the expected origins for the second round of a
        // doubled key.
        EXPECT_EQ(pattern_text(list[i]), expected_texts[i % expected_texts.size()]) << key;
        ASSERT_EQ(list[i].window_globs.size(), 2u);
        EXPECT_EQ(list[i].window_globs[0].text(), "main");
        EXPECT_EQ(list[i].window_globs[1].text(), "print-*");
        EXPECT_TRUE(list[i].webview_globs.empty());
      }
      grants += list.size();
    }
    EXPECT_EQ(table.allowed.size(), 125u);
    EXPECT_EQ(doubled, 7u);
    EXPECT_EQ(grants, development ? 528u : 396u);
    EXPECT_TRUE(table.denied.empty());
    EXPECT_TRUE(table.has_app_manifest);
  }
}

TEST(GrantTable, KeysIterateInByteOrderFromFirstToLast) {
  const GrantTable table = built(true);
  // allowed is ordered by the bytes of its keys, so iteration runs from delete_shared_media to
  // update_state.
  EXPECT_EQ(table.allowed.begin()->first, "delete_shared_media");
  EXPECT_EQ(table.allowed.rbegin()->first, "update_state");
  // The shell-version command sits between these two.
  auto at = table.allowed.find("plugin:app|supports_multiple_windows");
  ASSERT_NE(at, table.allowed.end());
  EXPECT_EQ((++at)->first, "plugin:app|toolkit_version");
  EXPECT_EQ((++at)->first, "plugin:app|version");
}

// Each remote grant must own its compiled pattern, so the set of pattern addresses must be as
// large as the number of remote grants.
TEST(GrantTable, NoCompiledPatternIsSharedBetweenGrants) {
  const GrantTable table = built(true);
  std::set<const util::UrlPattern*> seen;
  std::size_t remote = 0;
  for (const auto& [key, list] : table.allowed) {
    for (const CommandGrant& grant : list) {
      if (grant.origin.is_local()) continue;
      ++remote;
      seen.insert(grant.origin.remote_pattern.get());
    }
  }
  EXPECT_EQ(seen.size(), remote);
}

// A host that yields no valid pattern fails the build, and the error text names that host.
TEST(GrantTable, AHostThatMakesNoPatternFailsTheBuild) {
  const auto table = build_grant_table({"bad host[", false});
  ASSERT_FALSE(table.ok());
  EXPECT_NE(table.error().find("bad host["), std::string::npos) << table.error();
}

// The manifest that describes a key's command, and the command's name.
std::pair<std::string, std::string> manifest_of(const std::string& key) {
  // Keys without the plugin: prefix are application commands, described by the __app-acl__
  // manifest.
  if (!key.starts_with("plugin:")) return {"__app-acl__", key};
  const std::size_t bar = key.find('|');
  // 7 is the length of plugin:, so plugin:window|close gives the plugin window and the command
  // close.
  const std::string plugin = key.substr(7, bar - 7);
  static const std::set<std::string> core = {"app",       "event", "image",   "menu",  "path",
                                             "resources", "tray",  "webview", "window"};
  // Core plugins' manifests are keyed core:<plugin> and others by the bare plugin name, so
  // plugin:sql|select maps to (sql, select).
  return {core.contains(plugin) ? "core:" + plugin : plugin, key.substr(bar + 1)};
}

// Searches kManifestTables by key in order; returns nullptr when no manifest has that key.
const ManifestTable* manifest_table(std::string_view key) {
  for (const ManifestTable& table : kManifestTables) {
    if (table.key == key) return &table;
  }
  return nullptr;
}

// Each granted key must name a command its manifest lists. The application manifest is granted all
// 20 of its commands and the updater none.
TEST(GrantTable, AgreesWithThePermissionManifests) {
  const GrantTable table = built(false);
  std::map<std::string, std::set<std::string>> granted;  // manifest -> commands
  for (const auto& [key, list] : table.allowed) {
    const auto [manifest, command] = manifest_of(key);
    const ManifestTable* described = manifest_table(manifest);
    ASSERT_NE(described, nullptr) << key;
    EXPECT_NE(std::find(described->commands.begin(), described->commands.end(), command),
              described->commands.end())
        << key << " names no command of " << manifest;
    granted[manifest].insert(command);
  }

  EXPECT_EQ(granted["__app-acl__"].size(), 20u);  // the whole application manifest
  EXPECT_FALSE(granted.contains("updater"));

  std::set<std::string> sets_granted_in_full;
  std::map<std::string, std::set<std::string>> granted_beyond_default;
  // For each manifest whose default set allows commands, the default members are erased from what
  // was granted. That shows whether the whole default set was granted and what was granted beyond
  // it.
  for (const ManifestTable& manifest : kManifestTables) {
    if (manifest.default_set != DefaultSet::allow_commands) continue;
    std::set<std::string> beyond = granted[std::string(manifest.key)];
    bool full = true;
    for (std::string_view member : manifest.default_members) {
      // erase returns 1 only when the member was granted. Once one is missing, && skips the
      // remaining erase calls, so those members stay in beyond.
      full = full && beyond.erase(std::string(member)) == 1;
    }
    if (full) sets_granted_in_full.insert(std::string(manifest.key));
    if (!beyond.empty()) granted_beyond_default[std::string(manifest.key)] = beyond;
  }
  EXPECT_EQ(sets_granted_in_full,
            (std::set<std::string>{"core:app", "core:event", "core:image", "core:menu", "core:path",
                                   "core:resources", "core:tray", "core:webview", "core:window",
                                   "deep-link", "shell", "sql"}));
  EXPECT_EQ(granted_beyond_default, (std::map<std::string, std::set<std::string>>{
                                        {"core:webview", {"print"}},
                                        {"core:window",
                                         {"close", "minimize", "set_fullscreen", "start_dragging",
                                          "start_resize_dragging", "toggle_maximize"}},
                                        {"sql", {"execute"}}}));
}

}  // namespace
}  // namespace ume
