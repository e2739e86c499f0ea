#pragma once
// The platform an update is asked for: the names the update service knows this
// build by. The application supplies the values; the updater only combines them.

#include <array>
#include <string>
#include <string_view>

namespace shell::plugins::updater {

struct UpdatePlatform {
  std::string_view target;       // the operating system, "linux"
  std::string_view arch;         // the processor, "x86_64"
  std::string_view bundle_kind;  // what an archive carries, "app"
};

// The keys looked up in a manifest's "platforms", most specific first:
// "<target>-<arch>-<bundle kind>", then "<target>-<arch>".
inline std::array<std::string, 2> platform_keys(const UpdatePlatform& platform) {
  std::string general = std::string(platform.target) + "-" + std::string(platform.arch);
  return {general + "-" + std::string(platform.bundle_kind), general};
}

}  // namespace shell::plugins::updater
