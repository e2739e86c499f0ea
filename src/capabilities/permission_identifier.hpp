#pragma once
// A permission names exactly one command, and its identifier follows from that command's name.

#include <string>
#include <string_view>

namespace ume {

inline constexpr std::string_view kAllowPrefix = "allow-";
inline constexpr std::string_view kDenyPrefix = "deny-";

// What a character of a command's name becomes in its permission's identifier.
constexpr char identifier_character(char c) { return c == '_' ? '-' : c; }

// The prefix followed by the command's name with every "_" turned into "-".
constexpr std::string permission_identifier(std::string_view prefix, std::string_view command) {
  std::string identifier(prefix);
  for (char c : command) {
    identifier.push_back(identifier_character(c));
  }
  return identifier;
}

}  // namespace ume
