#pragma once
// The ten icons a page may choose; the default icon has no name.

#include <array>
#include <string_view>

namespace ume {

inline constexpr std::array<std::string_view, 10> kAppIconNames = {
    "primary", "violet",  "rose",   "moss",   "stones",
    "giant",   "airship", "cliffs", "arcane", "village"};

// Byte for byte: no case folding, no trimming.
constexpr bool is_app_icon_name(std::string_view text) {
  for (const std::string_view name : kAppIconNames) {
    if (name == text) return true;
  }
  return false;
}

}  // namespace ume
