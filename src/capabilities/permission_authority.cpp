/*
 * Pairs the compiled-in manifests with a grant table built from the settings; only the grant-table
 * step can fail, and its error is returned.
 */
#include "capabilities/permission_authority.hpp"

namespace ume {

util::Result<PermissionAuthority> build_permission_authority(const GrantSettings& settings) {
  PermissionAuthority authority;
  authority.manifests = build_permission_manifests();
  auto grants = build_grant_table(settings);
  if (!grants) return util::Error{grants.error()};
  authority.grants = std::move(*grants);
  return authority;
}

}  // namespace ume
