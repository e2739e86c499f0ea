// The update service's answer, judged as the update check judges it: the
// body as a manifest, then what it offers this build. The version a manifest
// announces must serialise to a text that reads back as the same version.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "common/finding.hpp"
#include "shell/plugins/updater/found_update.hpp"
#include "shell/plugins/updater/update_check.hpp"

namespace {

namespace updater = shell::plugins::updater;

constexpr updater::UpdatePlatform kPlatform{"linux", "x86_64", "app"};

void check_version_round_trip(const util::Version& version) {
  const auto again = util::parse_version(version.to_string());
  if (again && *again == version) return;
  ume::fuzz::report_finding("version \"" + version.to_string() + "\" does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const util::Version running = util::parse_version("0.1.24").value();
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto verdict = updater::judge_endpoint_answer(200, body);
  const auto* manifest = std::get_if<updater::UpdateManifest>(&verdict);
  if (manifest == nullptr) return 0;
  check_version_round_trip(manifest->version);
  (void)updater::found_update(*manifest, running, kPlatform);
  return 0;
}
