/*
 * Builds the updater's description of this build from compiled values and the executable path. A
 * certificate authority file is added only when one was compiled in.
 */
#include "auto_update/updater_environment.hpp"

#include "config/update_target.hpp"

namespace ume {

shell::plugins::updater::UpdaterEnvironment updater_environment(const CompiledValues& values,
                                                                std::string executable) {
  shell::plugins::updater::HttpsClient client;
  // For product "ume" and version "1.2.3" the agent is "ume-updater/1.2.3".
  client.user_agent = std::string(values.product_name) + "-updater/" + std::string(values.version);
  // Release builds name none: they trust the system's store alone.
  if (!values.update_trusted_ca.empty())
    client.trusted_ca_file = std::string(values.update_trusted_ca);
  return {.platform = {kUpdateTarget, kUpdateArch, kUpdateBundleKind},
          .running_version = std::string(values.version),
          .client = std::move(client),
          .executable = std::move(executable)};
}

}  // namespace ume
