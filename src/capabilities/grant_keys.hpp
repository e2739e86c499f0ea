/*
 * Lists every command key pages may call as fourteen groups, each a shared prefix with a table of
 * commands. Compile-time checks require that the keys, read group by group, are unique, in
 * strictly rising byte order and exactly 125 in number, with seven doubled keys. Byte order is why
 * the application's own commands are split in two: bare names below "p" sort before every
 * "plugin:" key, and the rest sort after.
 */
#pragma once
// The command keys that pages may call, as compiled-in groups. A plugin key is
// "plugin:" + plugin + "|" + command; an application key is the bare command.

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace ume::grant_keys {

// commands views one of the constant arrays below; the full key is the prefix followed by the
// command.
struct Group {
  std::string_view prefix;  // "" for the application's own commands
  std::span<const std::string_view> commands;
};

// The tables keep a hand-made layout, packed by line.
// clang-format off
inline constexpr std::string_view kAppBeforePlugins[] = {
    "delete_shared_media", "install_update_now", "list_pending_shared_media",
    "native_app_icon_status", "native_audio_capabilities", "native_audio_load",
    "native_audio_pause", "native_audio_play", "native_audio_set_volume",
    "native_audio_snapshot", "native_audio_stop", "open_row_cache"};
inline constexpr std::string_view kApp[] = {
    "bundle_type", "identifier", "name", "register_listener", "remove_listener",
    "supports_multiple_windows", "toolkit_version", "version"};
inline constexpr std::string_view kDeepLink[] = {"get_current"};
inline constexpr std::string_view kEvent[] = {"emit", "emit_to", "listen", "unlisten"};
inline constexpr std::string_view kImage[] = {"from_bytes", "from_path", "new", "rgba", "size"};
// Byte order puts "set_as_window_menu" before "set_as_windows_menu_for_nsapp", because '_' sorts
// below 's'.
inline constexpr std::string_view kMenu[] = {
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
    "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
    "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
    "set_checked", "set_enabled", "set_icon", "set_text", "text"};
inline constexpr std::string_view kPath[] = {"basename", "dirname", "extname", "is_absolute",
                                             "join", "normalize", "resolve", "resolve_directory"};
inline constexpr std::string_view kResources[] = {"close"};
inline constexpr std::string_view kShell[] = {"open"};
inline constexpr std::string_view kSql[] = {"close", "execute", "load", "select"};
inline constexpr std::string_view kTray[] = {
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
    "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
    "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"};
inline constexpr std::string_view kWebview[] = {"get_all_webviews", "internal_toggle_devtools",
                                                "print", "webview_position", "webview_size"};
inline constexpr std::string_view kWindow[] = {
    "activity_name", "available_monitors", "close", "current_monitor", "cursor_position",
    "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
    "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
    "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
    "is_resizable", "is_visible", "minimize", "monitor_from_point", "outer_position",
    "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "set_fullscreen",
    "start_dragging", "start_resize_dragging", "theme", "title", "toggle_maximize"};
// Each name here starts with a letter after "p", so these keys sort after every plugin key. A new
// application command belongs in whichever table keeps the byte order.
inline constexpr std::string_view kAppAfterPlugins[] = {
    "read_shared_media", "restart_app", "set_native_app_icon", "sign_in_with_apple",
    "sign_in_with_google", "sign_in_with_web_session", "store_review_request", "update_state"};

// In table order: every key of a group sorts after every key of the group before.
inline constexpr std::array<Group, 14> kGroups = {{
    {"", kAppBeforePlugins},
    {"plugin:app|", kApp},
    {"plugin:deep-link|", kDeepLink},
    {"plugin:event|", kEvent},
    {"plugin:image|", kImage},
    {"plugin:menu|", kMenu},
    {"plugin:path|", kPath},
    {"plugin:resources|", kResources},
    {"plugin:shell|", kShell},
    {"plugin:sql|", kSql},
    {"plugin:tray|", kTray},
    {"plugin:webview|", kWebview},
    {"plugin:window|", kWindow},
    {"", kAppAfterPlugins},
}};

// Keys whose grant list is the four grants twice over.
inline constexpr std::string_view kDoubledKeys[] = {
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen",
    "plugin:event|unlisten", "plugin:window|is_focused", "plugin:window|is_fullscreen",
    "plugin:window|is_maximized"};
// clang-format on

// Byte order of two keys given as prefix + command, as the table's map orders them.
constexpr bool key_less(std::string_view prefix_a, std::string_view a, std::string_view prefix_b,
                        std::string_view b) {
  // Reads byte i of the joined key without building it; bytes compare as unsigned values.
  const auto at = [](std::string_view p, std::string_view c, std::size_t i) {
    return static_cast<unsigned char>(i < p.size() ? p[i] : c[i - p.size()]);
  };
  const std::size_t len_a = prefix_a.size() + a.size();
  const std::size_t len_b = prefix_b.size() + b.size();
  for (std::size_t i = 0; i < len_a && i < len_b; ++i) {
    // The first differing byte decides: "open_row_cache" sorts before "plugin:app|bundle_type"
    // because 'o' is below 'p'.
    if (at(prefix_a, a, i) != at(prefix_b, b, i)) return at(prefix_a, a, i) < at(prefix_b, b, i);
  }
  // When one key is a prefix of the other, the shorter sorts first, as "remove" before
  // "remove_at".
  return len_a < len_b;
}

// Walks every key in kGroups order and compares each with the one before; the first key has
// nothing to compare with.
constexpr bool groups_in_strict_order() {
  std::string_view last_prefix;
  std::string_view last_command;
  bool first = true;
  for (const Group& group : kGroups) {
    for (std::string_view command : group.commands) {
      // Strict order: an equal key fails as well as a smaller one, so the check also catches
      // duplicates, including across groups.
      if (!first && !key_less(last_prefix, last_command, group.prefix, command)) return false;
      last_prefix = group.prefix;
      last_command = command;
      first = false;
    }
  }
  return true;
}

constexpr std::size_t key_count() {
  std::size_t count = 0;
  for (const Group& group : kGroups) count += group.commands.size();
  return count;
}

// Adding, removing or reordering a key fails the build unless the tables stay sorted and the count
// below is updated to match.
static_assert(groups_in_strict_order(), "grant keys must be unique and in byte order");
static_assert(key_count() == 125);
// The count only pins the list's length; it does not check that each name is a key in the tables.
static_assert(std::size(kDoubledKeys) == 7);

}  // namespace ume::grant_keys
