#pragma once
// The start screen's page on the asset origin, with a query that tells it why
// the window came back to it.

#include <string>
#include <string_view>

namespace ume {

inline constexpr std::string_view kSlowRecoveryQuery = "?recover=slow&attempt=";
inline constexpr std::string_view kCrashRecoveryQuery = "?recover=webkit-crash";

// "app://localhost/index.html" followed by `query`.
std::string start_screen_address(std::string_view query);

}  // namespace ume
