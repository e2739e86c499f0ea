#pragma once
// What ume tells its updater about itself: the platform names, the running
// version, the user agent, the certificate authority a test or development
// build trusts, and the executable whose bundle an update replaces.

#include <string>

#include "config/compiled_values.hpp"
#include "shell/plugins/updater/updater.hpp"

namespace ume {

shell::plugins::updater::UpdaterEnvironment updater_environment(const CompiledValues& values,
                                                                std::string executable);

}  // namespace ume
