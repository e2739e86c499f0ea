#pragma once
// The shell's permission check, answered from the application's grant table.

#include <memory>

#include "capabilities/permission_authority.hpp"
#include "shell/shell_config.hpp"

namespace ume {

shell::PermissionCheck permission_gate(std::shared_ptr<const PermissionAuthority> authority);

}  // namespace ume
