#pragma once
// A permission names exactly one command, and its identifier follows from that command's name.

#include <string>
#include <string_view>

namespace ume {

inline constexpr std::string_view kAllowPrefix = "allow-";
inline constexpr std::string_view kDenyPrefix = "deny-";

// The prefix followed by the command's name with every "_" turned into "-". Usable at compile
// time, so the compiled-in tables can be checked against the identifiers they produce.
constexpr std::string permission_identifier(std::string_view prefix, std::string_view command) {
  std::string identifier(prefix);
  for (char c : command) {
    identifier.push_back(c == '_' ? '-' : c);
  }
  return identifier;
}

}  // namespace ume
