/*
 * Checks the manifests returned by build_permission_manifests against fixed expectations. It
 * covers the fifteen keys in map order, the permission and default-set counts of each manifest,
 * and the pairing of every allow permission with a deny for the same single command. It also
 * checks the contents and order of each default set and the byte order of identifiers inside each
 * permission map. A local identifier rule, independent of the production helper, derives expected
 * identifiers from commands. kManifestTables is compared with the commands gathered from the built
 * maps, and the two insert helpers are exercised on copies so the shared built value stays
 * unchanged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "capabilities/manifest_tables.hpp"
#include "capabilities/permission_manifest.hpp"

namespace ume {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Builds the manifests once, on first call, through a function-local static, and hands every test
// the same const value; tests that must mutate take a copy.
const PermissionManifests& built() {
  static const PermissionManifests manifests = build_permission_manifests();
  return manifests;
}

// The identifier rule, written out independently of the production helper.
std::string identifier_for(std::string prefix, std::string command) {
  // Only underscores change, so prefix "allow-" with "set_icon" gives "allow-set-icon"; every
  // other character is kept as is.
  std::replace(command.begin(), command.end(), '_', '-');
  return prefix + command;
}

// Expected shape of one manifest. Each command yields one allow and one deny permission, so the
// permission count is twice commands.
struct ManifestShape {
  std::string key;
  std::size_t commands;
  std::optional<std::size_t> default_members;  // nullopt: no default set at all
};

TEST(PermissionManifests, HoldTheFifteenManifestsInKeyOrderWithTheirSizes) {
  const std::vector<ManifestShape> shapes = {
      {"__app-acl__", 20, std::nullopt},
      {"core", 0, 9},
      {"core:app", 15, 8},
      {"core:event", 4, 4},
      {"core:image", 5, 5},
      {"core:menu", 22, 22},
      {"core:path", 8, 8},
      {"core:resources", 1, 1},
      {"core:tray", 12, 12},
      {"core:webview", 18, 4},
      {"core:window", 78, 28},
      {"deep-link", 4, 1},
      {"shell", 5, 1},
      {"sql", 4, 3},
      {"updater", 4, 4},
  };
  // Sizes must agree first, or the lock-step walk below could step past the map's end.
  ASSERT_EQ(built().size(), shapes.size());
  auto entry = built().begin();
  for (const ManifestShape& shape : shapes) {
    SCOPED_TRACE(shape.key);
    // The iterator advances with the table, so this also checks the map's key order; "__app-acl__"
    // comes first because '_' (0x5F) sorts before lowercase letters.
    const auto& [key, manifest] = *entry++;
    EXPECT_EQ(key, shape.key);
    // For example, core:window's 78 commands give 156 permissions, and core's 0 give none.
    EXPECT_EQ(manifest.permissions.size(), 2 * shape.commands);
    EXPECT_THAT(manifest.permission_sets, IsEmpty());
    // ASSERT stops here on a mismatch, so the dereferences below only run when a default set
    // exists; the app manifest must have none.
    ASSERT_EQ(manifest.default_set.has_value(), shape.default_members.has_value());
    if (manifest.default_set) {
      EXPECT_EQ(manifest.default_set->identifier, "default");
      EXPECT_EQ(manifest.default_set->description, "");
      EXPECT_EQ(manifest.default_set->members.size(), *shape.default_members);
    }
  }
}

// Absent and empty differ: the app manifest must hold no default set at all, not one with zero
// members.
TEST(PermissionManifests, AppManifestHasNoDefaultSetRatherThanAnEmptyOne) {
  const PermissionManifest& app = built().at("__app-acl__");
  EXPECT_FALSE(app.default_set.has_value());
  // 20 commands give 40 permissions.
  EXPECT_EQ(app.permissions.size(), 40u);
}

TEST(PermissionManifests, EveryPermissionNamesExactlyItsOneCommandAndHasItsPair) {
  std::size_t total = 0;
  for (const auto& [key, manifest] : built()) {
    std::size_t allows = 0;
    for (const auto& [identifier, permission] : manifest.permissions) {
      SCOPED_TRACE(key + " " + identifier);
      EXPECT_EQ(permission.identifier, identifier);
      // Every identifier has one of two prefixes; the else branch asserts it is "deny-".
      if (identifier.starts_with("allow-")) {
        ASSERT_EQ(permission.commands_allowed.size(), 1u);
        EXPECT_THAT(permission.commands_denied, IsEmpty());
        const std::string& command = permission.commands_allowed.front();
        EXPECT_EQ(identifier, identifier_for("allow-", command));
        // The deny twin is derived from the same command and must exist and deny exactly that
        // command.
        const auto pair = manifest.permissions.find(identifier_for("deny-", command));
        ASSERT_NE(pair, manifest.permissions.end());
        EXPECT_THAT(pair->second.commands_denied, ElementsAre(command));
        ++allows;
      } else {
        ASSERT_TRUE(identifier.starts_with("deny-"));
        ASSERT_EQ(permission.commands_denied.size(), 1u);
        EXPECT_THAT(permission.commands_allowed, IsEmpty());
        EXPECT_EQ(identifier, identifier_for("deny-", permission.commands_denied.front()));
      }
    }
    // Every allow already has its deny, so twice the allows equalling the map size leaves no deny
    // without an allow.
    EXPECT_EQ(2 * allows, manifest.permissions.size()) << key;
    total += manifest.permissions.size();
  }
  // 400 is twice the 200 commands summed over the shapes table.
  EXPECT_EQ(total, 400u);
}

struct PermissionCase {
  std::string manifest;
  std::string identifier;
  // Cases pair the hyphenated identifier with the command, whose underscores must survive in the
  // stored lists.
  std::string command;  // keeps its underscores
};

TEST(PermissionManifests, PermissionsNameTheCommandWithItsUnderscores) {
  const std::vector<PermissionCase> cases = {
      {"__app-acl__", "deny-open-row-cache", "open_row_cache"},
      {"__app-acl__", "allow-store-review-request", "store_review_request"},
      {"core:app", "allow-toolkit-version", "toolkit_version"},
      {"core:menu", "allow-set-as-windows-menu-for-nsapp", "set_as_windows_menu_for_nsapp"},
      {"core:window", "deny-set-visible-on-all-workspaces", "set_visible_on_all_workspaces"},
      {"core:resources", "allow-close", "close"},
      {"core:tray", "allow-set-icon", "set_icon"},
      {"shell", "deny-stdin-write", "stdin_write"},
      {"sql", "allow-execute", "execute"},
      {"updater", "allow-download-and-install", "download_and_install"},
  };
  for (const PermissionCase& c : cases) {
    SCOPED_TRACE(c.manifest + " " + c.identifier);
    // at() throws std::out_of_range for a missing manifest or identifier, which fails the test.
    const PermissionDef& permission = built().at(c.manifest).permissions.at(c.identifier);
    const bool allow = c.identifier.starts_with("allow-");
    // The side named by the prefix holds only the underscored command, and the opposite side must
    // be empty.
    EXPECT_THAT(allow ? permission.commands_allowed : permission.commands_denied,
                ElementsAre(c.command));
    EXPECT_THAT(allow ? permission.commands_denied : permission.commands_allowed, IsEmpty());
  }
}

// core has no permissions of its own; its default set only names the other core manifests' default
// sets.
TEST(PermissionManifests, CoreHasNoPermissionsAndNamesTheNineCoreDefaultSets) {
  const PermissionManifest& core = built().at("core");
  EXPECT_THAT(core.permissions, IsEmpty());
  ASSERT_TRUE(core.default_set.has_value());
  EXPECT_THAT(core.default_set->members,
              ElementsAre("core:path:default", "core:event:default", "core:window:default",
                          "core:webview:default", "core:app:default", "core:image:default",
                          "core:resources:default", "core:menu:default", "core:tray:default"));
  for (const std::string& member : core.default_set->members) {
    // Drops the trailing ":default", so "core:path:default" gives "core:path".
    const std::string manifest_key =
        member.substr(0, member.size() - std::string(":default").size());
    // Each named manifest must carry a default set of its own, and at() also fails on an unknown
    // key.
    EXPECT_TRUE(built().at(manifest_key).default_set.has_value()) << member;
  }
}

struct DefaultSetCase {
  std::string manifest;
  std::vector<std::string> members;
};

// Default sets keep their own listed order, unlike the permission maps, which sort by identifier.
TEST(PermissionManifests, DefaultSetsListTheirMembersInTheirOwnOrder) {
  const std::vector<DefaultSetCase> cases = {
      {"core:app",
       {"allow-version", "allow-name", "allow-toolkit-version", "allow-identifier",
        "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
        "allow-supports-multiple-windows"}},
      {"core:event", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
      {"core:image",
       {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
      {"core:menu",
       {"allow-new",
        "allow-append",
        "allow-prepend",
        "allow-insert",
        "allow-remove",
        "allow-remove-at",
        "allow-items",
        "allow-get",
        "allow-popup",
        "allow-create-default",
        "allow-set-as-app-menu",
        "allow-set-as-window-menu",
        "allow-text",
        "allow-set-text",
        "allow-is-enabled",
        "allow-set-enabled",
        "allow-set-accelerator",
        "allow-set-as-windows-menu-for-nsapp",
        "allow-set-as-help-menu-for-nsapp",
        "allow-is-checked",
        "allow-set-checked",
        "allow-set-icon"}},
      {"core:path",
       {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
        "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}},
      {"core:resources", {"allow-close"}},
      {"core:tray",
       {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
        "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
        "allow-set-icon-as-template", "allow-set-icon-with-as-template",
        "allow-set-show-menu-on-left-click"}},
      {"core:webview",
       {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
        "allow-internal-toggle-devtools"}},
      {"core:window", {"allow-get-all-windows",    "allow-scale-factor",
                       "allow-inner-position",     "allow-outer-position",
                       "allow-inner-size",         "allow-outer-size",
                       "allow-is-fullscreen",      "allow-is-minimized",
                       "allow-is-maximized",       "allow-is-focused",
                       "allow-is-decorated",       "allow-is-resizable",
                       "allow-is-maximizable",     "allow-is-minimizable",
                       "allow-is-closable",        "allow-is-visible",
                       "allow-is-enabled",         "allow-title",
                       "allow-current-monitor",    "allow-primary-monitor",
                       "allow-monitor-from-point", "allow-available-monitors",
                       "allow-cursor-position",    "allow-theme",
                       "allow-is-always-on-top",   "allow-activity-name",
                       "allow-scene-identifier",   "allow-internal-toggle-maximize"}},
      {"deep-link", {"allow-get-current"}},
      {"shell", {"allow-open"}},
      {"sql", {"allow-close", "allow-load", "allow-select"}},
      {"updater", {"allow-check", "allow-download", "allow-install", "allow-download-and-install"}},
  };
  for (const DefaultSetCase& c : cases) {
    SCOPED_TRACE(c.manifest);
    const PermissionManifest& manifest = built().at(c.manifest);
    ASSERT_TRUE(manifest.default_set.has_value());
    // ElementsAreArray compares order as well as contents.
    EXPECT_THAT(manifest.default_set->members, ElementsAreArray(c.members));
    for (const std::string& member : c.members) {
      // A member must name a permission in the same manifest.
      EXPECT_TRUE(manifest.permissions.contains(member)) << member;
    }
  }
}

// The "allow-" permissions' commands that a manifest's default set leaves out.
std::vector<std::string> commands_outside_default_set(const PermissionManifest& manifest) {
  // Precondition: the manifest has a default set. Walking the map in identifier order makes the
  // result sorted by the allow identifier.
  std::vector<std::string> outside;
  for (const auto& [identifier, permission] : manifest.permissions) {
    // Deny permissions allow nothing and are skipped.
    if (permission.commands_allowed.empty()) continue;
    if (std::ranges::find(manifest.default_set->members, identifier) ==
        manifest.default_set->members.end()) {
      // Collects the allow permission's single command, underscores intact.
      outside.push_back(permission.commands_allowed.front());
    }
  }
  return outside;
}

TEST(PermissionManifests, CommandsOutsideTheDefaultSets) {
  EXPECT_THAT(
      commands_outside_default_set(built().at("core:app")),
      ElementsAre("app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers",
                  "remove_data_store", "set_app_theme", "set_dock_visibility"));
  EXPECT_THAT(commands_outside_default_set(built().at("sql")), ElementsAre("execute"));
  EXPECT_THAT(commands_outside_default_set(built().at("shell")),
              ElementsAre("execute", "kill", "spawn", "stdin_write"));
  EXPECT_THAT(commands_outside_default_set(built().at("deep-link")),
              ElementsAre("is_registered", "register", "unregister"));
  // core:webview has 18 commands, 4 of them in its default set, so 14 lie outside; core:window has
  // 78 − 28 = 50.
  EXPECT_EQ(commands_outside_default_set(built().at("core:webview")).size(), 14u);
  EXPECT_EQ(commands_outside_default_set(built().at("core:window")).size(), 50u);
  // These default sets cover every command, so nothing lies outside.
  for (const char* whole : {"core:event", "core:image", "core:menu", "core:path", "core:resources",
                            "core:tray", "updater"}) {
    EXPECT_THAT(commands_outside_default_set(built().at(whole)), IsEmpty()) << whole;
  }
}

struct RunCase {
  std::string manifest;
  std::vector<std::string> consecutive;  // identifiers that follow each other in the map
};

TEST(PermissionManifests, PermissionsMapsOrderIdentifiersByBytesPrefixFirst) {
  // Byte order puts a prefix before its extensions ("allow-remove" before "allow-remove-at"), and
  // '-' (0x2D) before letters ("allow-set-max-size" before "allow-set-maximizable").
  const std::vector<RunCase> cases = {
      {"core:menu", {"allow-remove", "allow-remove-at"}},
      {"core:menu",
       {"allow-set-as-app-menu", "allow-set-as-help-menu-for-nsapp", "allow-set-as-window-menu",
        "allow-set-as-windows-menu-for-nsapp"}},
      {"core:window", {"allow-set-max-size", "allow-set-maximizable"}},
      {"core:window", {"allow-set-min-size", "allow-set-minimizable"}},
      {"core:window", {"allow-is-maximizable", "allow-is-maximized"}},
      {"core:tray",
       {"allow-set-icon", "allow-set-icon-as-template", "allow-set-icon-with-as-template"}},
      {"core:app",
       {"allow-supports-multiple-windows", "allow-toolkit-version", "allow-version",
        "deny-app-hide"}},
      {"updater",
       {"allow-check", "allow-download", "allow-download-and-install", "allow-install",
        "deny-check", "deny-download", "deny-download-and-install", "deny-install"}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.manifest + " " + c.consecutive.front());
    const PermissionMap& permissions = built().at(c.manifest).permissions;
    // The run starts at the first identifier and takes as many following entries as the case
    // lists.
    auto entry = permissions.find(c.consecutive.front());
    ASSERT_NE(entry, permissions.end());
    std::vector<std::string> run;
    // The loop stops at the map's end, so a run cut short there fails on length.
    for (; entry != permissions.end() && run.size() < c.consecutive.size(); ++entry) {
      run.push_back(entry->first);
    }
    EXPECT_EQ(run, c.consecutive);
  }
}

TEST(PermissionManifests, PermissionsMapsStartAndEndByIdentifierNotBySetOrder) {
  const PermissionMap& app = built().at("core:app").permissions;
  // The lowest identifier comes first even though the default set starts with "allow-version".
  EXPECT_EQ(app.begin()->first, "allow-app-hide");
  EXPECT_EQ(app.rbegin()->first, "deny-version");
  const PermissionMap& window = built().at("core:window").permissions;
  EXPECT_EQ(window.begin()->first, "allow-activity-name");
  EXPECT_EQ(window.rbegin()->first, "deny-unminimize");
}

// kManifestTables holds one table per manifest in the built map's order. Each table's commands
// must equal the allowed commands gathered in identifier order.
TEST(ManifestTables, DescribeTheBuiltManifestsInMapOrder) {
  auto entry = built().begin();
  for (const ManifestTable& table : kManifestTables) {
    SCOPED_TRACE(std::string(table.key));
    ASSERT_NE(entry, built().end());
    const auto& [key, manifest] = *entry++;
    EXPECT_EQ(key, table.key);
    std::vector<std::string> allowed;
    for (const auto& [identifier, permission] : manifest.permissions) {
      allowed.insert(allowed.end(), permission.commands_allowed.begin(),
                     permission.commands_allowed.end());
    }
    EXPECT_THAT(allowed, ElementsAreArray(table.commands));
  }
  // Both sequences end together, so no manifest lacks a table.
  EXPECT_EQ(entry, built().end());
}

TEST(AclPermissionInsert, ReplacesUnderAPresentIdentifierAndHandsTheOldOneBack) {
  // Works on a copy; the shared built manifests stay untouched.
  PermissionMap permissions = built().at("core:menu").permissions;
  const PermissionDef original = permissions.at("allow-remove");
  // The replacement allows two commands, showing the value is stored as given.
  const PermissionDef replacement{"allow-remove", {"remove", "remove_at"}, {}};

  const std::optional<PermissionDef> displaced =
      acl_permission_insert(permissions, "allow-remove", replacement);

  ASSERT_TRUE(displaced.has_value());
  EXPECT_EQ(*displaced, original);
  // Replacing keeps core:menu at 44 entries (22 commands × 2).
  EXPECT_EQ(permissions.size(), 44u);
  EXPECT_EQ(permissions.at("allow-remove"), replacement);
  // The neighbouring "allow-remove-at" entry is unaffected.
  EXPECT_THAT(permissions.at("allow-remove-at").commands_allowed, ElementsAre("remove_at"));
}

TEST(AclPermissionInsert, AddsUnderANewIdentifierAndHandsNothingBack) {
  PermissionMap permissions;
  const PermissionDef permission{"allow-close", {"close"}, {}};
  EXPECT_FALSE(acl_permission_insert(permissions, "allow-close", permission).has_value());
  EXPECT_EQ(permissions.at("allow-close"), permission);
}

TEST(AclManifestInsert, ReplacesUnderAPresentKeyAndHandsTheOldOneBack) {
  // A copy of all fifteen manifests, so the built value stays unchanged.
  PermissionManifests manifests = built();

  const std::optional<PermissionManifest> displaced =
      acl_manifest_insert(manifests, "sql", PermissionManifest{});

  ASSERT_TRUE(displaced.has_value());
  EXPECT_EQ(*displaced, built().at("sql"));
  // Replacing leaves the count at 15, and the new key "sql-extra" then raises it to 16.
  EXPECT_EQ(manifests.size(), 15u);
  EXPECT_THAT(manifests.at("sql").permissions, IsEmpty());
  EXPECT_FALSE(acl_manifest_insert(manifests, "sql-extra", PermissionManifest{}).has_value());
  EXPECT_EQ(manifests.size(), 16u);
}

}  // namespace
}  // namespace ume
