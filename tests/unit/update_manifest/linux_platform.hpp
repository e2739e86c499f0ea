#pragma once
// The platform the update tests ask for, as this build's updater names it.

#include "shell/plugins/updater/update_platform.hpp"

namespace shell::plugins::updater {

inline const UpdatePlatform kLinux{"linux", "x86_64", "app"};

}  // namespace shell::plugins::updater
