#pragma once
// Everything the shell consults about permissions: the manifests that describe
// each plugin's permissions and the resolved grant table the check reads.

#include "capabilities/grant_table.hpp"
#include "capabilities/permission_manifest.hpp"
#include "util/result.hpp"

namespace ume {

struct PermissionAuthority {
  PermissionManifests manifests;
  GrantTable grants;
};

util::Result<PermissionAuthority> build_permission_authority(const GrantSettings& settings);

}  // namespace ume
