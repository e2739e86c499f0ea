#pragma once
// The one place that names this build's platform for the update service: the
// values that replace {{target}} and {{arch}} in the update endpoints, and the
// kind of bundle an update archive carries.

#include <string_view>

namespace ume {

inline constexpr std::string_view kUpdateTarget = "linux";

#if defined(__x86_64__)
inline constexpr std::string_view kUpdateArch = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view kUpdateArch = "aarch64";
#elif defined(__i386__)
inline constexpr std::string_view kUpdateArch = "x86";
#elif defined(__arm__)
inline constexpr std::string_view kUpdateArch = "arm";
#else
#error "no update architecture name for this processor"
#endif

// An update archive holds one self-contained "ume.app" folder.
inline constexpr std::string_view kUpdateBundleKind = "app";

}  // namespace ume
