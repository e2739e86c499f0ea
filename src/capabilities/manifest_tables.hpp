/*
 * Holds one constant table per compiled-in manifest and proves at compile time that the tables fit
 * the maps built from them. Each ManifestTable only points at constexpr arrays of names.
 * kManifestTables lists the tables in the order that build_permission_manifests walks and that the
 * manifests map keeps. The checks in the second manifest_data block read kManifestTables, so they
 * must come after it. Each static_assert turns a bad table into a failed build rather than a wrong
 * manifest, and every check runs on string_views during constant evaluation.
 */
#pragma once
// The compiled-in permission manifests as plain tables: per manifest its key, its commands and
// its default set. Permissions are never spelled out here; each command yields its "allow-" and
// "deny-" permission by the identifier rule.

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "capabilities/permission_identifier.hpp"

namespace ume {

// Used twice: as the identifier of every built default set, and as the text after "<key>:" that
// is_default_set_of expects in a named_sets member.
inline constexpr std::string_view kDefaultSetIdentifier = "default";

// What a manifest's default set is made of.
enum class DefaultSet {
  absent,          // no default set at all, which differs from an empty one
  allow_commands,  // the "allow-" permissions of the listed commands
  named_sets,      // the listed texts, each naming another manifest's default set
};

// Holds borrowed views only: key and both spans refer to the static arrays below, so a table stays
// valid for the whole program and copying it costs nothing.
struct ManifestTable {
  std::string_view key;
  // In byte order of their "allow-" identifiers, which is the order of the permissions map.
  std::span<const std::string_view> commands;
  // Decides how default_members is read: as command names for allow_commands, as full
  // "<key>:default" texts for named_sets, and as nothing at all for absent, as members_belong
  // enforces.
  DefaultSet default_set;
  // In the set's own order, which need not be the map's.
  std::span<const std::string_view> default_members;
};

namespace manifest_data {
// The tables keep a hand-made layout, packed by line.
// clang-format off

inline constexpr std::string_view kAppAclCommands[] = {
    "delete_shared_media", "install_update_now", "list_pending_shared_media",
    "native_app_icon_status", "native_audio_capabilities", "native_audio_load",
    "native_audio_pause", "native_audio_play", "native_audio_set_volume", "native_audio_snapshot",
    "native_audio_stop", "open_row_cache", "read_shared_media", "restart_app",
    "set_native_app_icon", "sign_in_with_apple", "sign_in_with_google", "sign_in_with_web_session",
    "store_review_request", "update_state"};
// Two literals left without a comma between them merge into one element, which would turn 20 into
// 19 and stop the build here; the ordering checks below would miss a merged name that still sorts
// correctly.
static_assert(std::size(kAppAclCommands) == 20);

// Each entry must be "<key>:default" of a table whose default set is allow_commands, as
// names_a_command_default_set checks, so "core:default" or "__app-acl__:default" would be
// rejected.
inline constexpr std::string_view kCoreDefault[] = {
    "core:path:default", "core:event:default", "core:window:default", "core:webview:default",
    "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
    "core:tray:default"};
static_assert(std::size(kCoreDefault) == 9);

inline constexpr std::string_view kAppCommands[] = {
    "app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
    "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
    "set_app_theme", "set_dock_visibility", "supports_multiple_windows", "toolkit_version",
    "version"};
// Eight of the fifteen commands, written as raw command names that must each appear in
// kAppCommands; the "allow-" prefix is added only when the set is built.
inline constexpr std::string_view kAppDefault[] = {
    "version", "name", "toolkit_version", "identifier", "bundle_type", "register_listener",
    "remove_listener", "supports_multiple_windows"};
static_assert(std::size(kAppCommands) == 15 && std::size(kAppDefault) == 8);

inline constexpr std::string_view kEventCommands[] = {"emit", "emit_to", "listen", "unlisten"};
// Holds the same four names as kEventCommands in a different order; the set keeps the order
// written, and only the command list must be sorted.
inline constexpr std::string_view kEventDefault[] = {"listen", "unlisten", "emit", "emit_to"};
static_assert(std::size(kEventCommands) == 4 && std::size(kEventDefault) == 4);

inline constexpr std::string_view kImageCommands[] = {"from_bytes", "from_path", "new", "rgba",
                                                      "size"};
inline constexpr std::string_view kImageDefault[] = {"new", "from_bytes", "from_path", "rgba",
                                                     "size"};
static_assert(std::size(kImageCommands) == 5 && std::size(kImageDefault) == 5);

inline constexpr std::string_view kMenuCommands[] = {
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
    "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
    "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
    "set_checked", "set_enabled", "set_icon", "set_text", "text"};
inline constexpr std::string_view kMenuDefault[] = {
    "new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
    "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled",
    "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp",
    "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"};
static_assert(std::size(kMenuCommands) == 22 && std::size(kMenuDefault) == 22);

inline constexpr std::string_view kPathCommands[] = {
    "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
    "resolve_directory"};
inline constexpr std::string_view kPathDefault[] = {
    "resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
    "is_absolute"};
static_assert(std::size(kPathCommands) == 8 && std::size(kPathDefault) == 8);

// With one element there is no order to break, and members_belong still requires the default's
// "close" to be a listed command.
inline constexpr std::string_view kResourcesCommands[] = {"close"};
inline constexpr std::string_view kResourcesDefault[] = {"close"};

inline constexpr std::string_view kTrayCommands[] = {
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
    "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
    "set_title", "set_tooltip", "set_visible"};
inline constexpr std::string_view kTrayDefault[] = {
    "new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
    "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
    "set_show_menu_on_left_click"};
static_assert(std::size(kTrayCommands) == 12 && std::size(kTrayDefault) == 12);

inline constexpr std::string_view kWebviewCommands[] = {
    "clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
    "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
    "set_webview_background_color", "set_webview_focus", "set_webview_position",
    "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
    "webview_show", "webview_size"};
// Only four of the eighteen webview commands are in the default set; the rest still yield "allow-"
// permissions, but the default grants none of them.
inline constexpr std::string_view kWebviewDefault[] = {
    "get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"};
static_assert(std::size(kWebviewCommands) == 18 && std::size(kWebviewDefault) == 4);

// Sorted by identifier, where '_' has become '-': "set_max_size" precedes "set_maximizable"
// because '-' sorts before 'i', and "set_size" precedes "set_size_constraints" as its prefix.
inline constexpr std::string_view kWindowCommands[] = {
    "activity_name", "available_monitors", "center", "close", "create", "current_monitor",
    "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
    "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
    "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
    "is_minimized", "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point",
    "outer_position", "outer_size", "primary_monitor", "request_user_attention", "scale_factor",
    "scene_identifier", "set_always_on_bottom", "set_always_on_top", "set_background_color",
    "set_badge_count", "set_badge_label", "set_closable", "set_content_protected",
    "set_cursor_grab", "set_cursor_icon", "set_cursor_position", "set_cursor_visible",
    "set_decorations", "set_effects", "set_enabled", "set_focus", "set_focusable",
    "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size", "set_maximizable",
    "set_min_size", "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar",
    "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size", "set_size_constraints",
    "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
    "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging", "theme",
    "title", "toggle_maximize", "unmaximize", "unminimize"};
inline constexpr std::string_view kWindowDefault[] = {
    "get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
    "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
    "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled",
    "title", "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors",
    "cursor_position", "theme", "is_always_on_top", "activity_name", "scene_identifier",
    "internal_toggle_maximize"};
static_assert(std::size(kWindowCommands) == 78 && std::size(kWindowDefault) == 28);

inline constexpr std::string_view kDeepLinkCommands[] = {"get_current", "is_registered",
                                                         "register", "unregister"};
inline constexpr std::string_view kDeepLinkDefault[] = {"get_current"};
// Only the command count is asserted; the one-element default is checked by
// default_sets_well_formed like the others.
static_assert(std::size(kDeepLinkCommands) == 4);

inline constexpr std::string_view kShellCommands[] = {"execute", "kill", "open", "spawn",
                                                      "stdin_write"};
inline constexpr std::string_view kShellDefault[] = {"open"};
static_assert(std::size(kShellCommands) == 5);

inline constexpr std::string_view kSqlCommands[] = {"close", "execute", "load", "select"};
// The default set leaves out "execute", so this manifest's default set on its own does not include
// "allow-execute".
inline constexpr std::string_view kSqlDefault[] = {"close", "load", "select"};
static_assert(std::size(kSqlCommands) == 4 && std::size(kSqlDefault) == 3);

inline constexpr std::string_view kUpdaterCommands[] = {"check", "download",
                                                        "download_and_install", "install"};
inline constexpr std::string_view kUpdaterDefault[] = {"check", "download", "install",
                                                       "download_and_install"};
static_assert(std::size(kUpdaterCommands) == 4 && std::size(kUpdaterDefault) == 4);

// clang-format on
}  // namespace manifest_data

// In the manifests map's order, which is also the order the builder inserts them in.
inline constexpr std::array<ManifestTable, 15> kManifestTables = {{
    {"__app-acl__", manifest_data::kAppAclCommands, DefaultSet::absent, {}},
    {"core", {}, DefaultSet::named_sets, manifest_data::kCoreDefault},
    {"core:app", manifest_data::kAppCommands, DefaultSet::allow_commands,
     manifest_data::kAppDefault},
    {"core:event", manifest_data::kEventCommands, DefaultSet::allow_commands,
     manifest_data::kEventDefault},
    {"core:image", manifest_data::kImageCommands, DefaultSet::allow_commands,
     manifest_data::kImageDefault},
    {"core:menu", manifest_data::kMenuCommands, DefaultSet::allow_commands,
     manifest_data::kMenuDefault},
    {"core:path", manifest_data::kPathCommands, DefaultSet::allow_commands,
     manifest_data::kPathDefault},
    {"core:resources", manifest_data::kResourcesCommands, DefaultSet::allow_commands,
     manifest_data::kResourcesDefault},
    {"core:tray", manifest_data::kTrayCommands, DefaultSet::allow_commands,
     manifest_data::kTrayDefault},
    {"core:webview", manifest_data::kWebviewCommands, DefaultSet::allow_commands,
     manifest_data::kWebviewDefault},
    {"core:window", manifest_data::kWindowCommands, DefaultSet::allow_commands,
     manifest_data::kWindowDefault},
    {"deep-link", manifest_data::kDeepLinkCommands, DefaultSet::allow_commands,
     manifest_data::kDeepLinkDefault},
    {"shell", manifest_data::kShellCommands, DefaultSet::allow_commands,
     manifest_data::kShellDefault},
    {"sql", manifest_data::kSqlCommands, DefaultSet::allow_commands, manifest_data::kSqlDefault},
    {"updater", manifest_data::kUpdaterCommands, DefaultSet::allow_commands,
     manifest_data::kUpdaterDefault},
}};

namespace manifest_data {
// The tables keep a hand-made layout, packed by line.
// clang-format off

// Whether `a`'s identifier comes before `b`'s in byte order (std::string's order). Both share
// the prefix, so their names decide, character for character; no std::string is built, because
// Clang cannot evaluate libstdc++'s std::string at compile time.
constexpr bool identifier_before(std::string_view a, std::string_view b) {
  // Compares element by element after mapping each character through identifier_character and
  // reading it as unsigned char, which is the order std::string and the manifests map use. A
  // shorter name that is a prefix of the other comes first, so "remove" precedes "remove_at".
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(identifier_character(x)) <
           static_cast<unsigned char>(identifier_character(y));
  });
}

// Strictly increasing identifiers are also distinct ones.
constexpr bool in_permission_order(std::span<const std::string_view> commands) {
  // Starts at the second element, so an empty span, like the core table's, or a single command
  // passes.
  for (std::size_t i = 1; i < commands.size(); ++i) {
    if (!identifier_before(commands[i - 1], commands[i])) return false;
  }
  return true;
}

constexpr bool contains(std::span<const std::string_view> list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

constexpr bool all_distinct(std::span<const std::string_view> list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Compares each element with all earlier ones; list.first(0) is empty, so the first element
    // never fails, and the quadratic cost is small at these sizes.
    if (contains(list.first(i), list[i])) return false;
  }
  return true;
}

// "<key>:default".
constexpr bool is_default_set_of(std::string_view member, std::string_view key) {
  // Worked example: member "core:window:default" with key "core:window" leaves ":default" and
  // matches. With key "core" it leaves ":window:default", whose tail "window:default" is not
  // "default", so a shorter key that is a prefix cannot match by accident.
  if (!member.starts_with(key)) return false;
  member.remove_prefix(key.size());
  return member.starts_with(':') && member.substr(1) == kDefaultSetIdentifier;
}

constexpr bool names_a_command_default_set(std::string_view member) {
  return std::any_of(kManifestTables.begin(), kManifestTables.end(),
                     [member](const ManifestTable& table) {
                       // Only allow_commands tables count, so a named set can point at a manifest
                       // with command permissions but not at the core set itself or at the
                       // manifest with no default.
                       return table.default_set == DefaultSet::allow_commands &&
                              is_default_set_of(member, table.key);
                     });
}

constexpr bool members_belong(const ManifestTable& table) {
  switch (table.default_set) {
    case DefaultSet::absent:
      // An absent default set must carry no members, which keeps absent apart from a set that was
      // meant to have some.
      return table.default_members.empty();
    case DefaultSet::allow_commands:
      return std::all_of(table.default_members.begin(), table.default_members.end(),
                         [&table](std::string_view member) {
                           // Members are matched against the raw command names, before any prefix
                           // is added or '_' is mapped.
                           return contains(table.commands, member);
                         });
    case DefaultSet::named_sets:
      return std::all_of(table.default_members.begin(), table.default_members.end(),
                         names_a_command_default_set);
  }
  // Reached only when default_set holds a value outside the three enumerators; the false result
  // then fails the assertion.
  return false;
}

constexpr bool keys_in_map_order() {
  for (std::size_t i = 1; i < kManifestTables.size(); ++i) {
    // string_view compares bytes as unsigned chars, like the map, so "__app-acl__" comes first
    // ('_' before 'c') and "core" precedes "core:app" as its prefix; using >= also rejects a
    // repeated key.
    if (kManifestTables[i - 1].key >= kManifestTables[i].key) return false;
  }
  // With keys strictly increasing, only the first key could be empty, so checking it alone rules
  // out an empty key anywhere.
  return !kManifestTables[0].key.empty();
}

constexpr bool commands_in_map_order() {
  return std::all_of(kManifestTables.begin(), kManifestTables.end(),
                     [](const ManifestTable& table) {
                       return in_permission_order(table.commands);
                     });
}

constexpr bool default_sets_well_formed() {
  return std::all_of(kManifestTables.begin(), kManifestTables.end(),
                     [](const ManifestTable& table) {
                       return all_distinct(table.default_members) && members_belong(table);
                     });
}

static_assert(keys_in_map_order(), "manifest keys must be distinct and in byte order");
static_assert(commands_in_map_order(),
              "a manifest's commands must be distinct and in byte order of their identifiers");
static_assert(default_sets_well_formed(),
              "default-set members must be distinct and name a command or default set that exists");

// clang-format on
}  // namespace manifest_data

}  // namespace ume
