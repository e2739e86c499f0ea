#pragma once
// The permission manifests: for the application and for each plugin, the permissions that name
// its commands and the default set of permissions it grants.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ume {

// Names exactly one command: allowed by an "allow-" permission, denied by a "deny-" one.
struct PermissionDef {
  std::string identifier;
  std::vector<std::string> commands_allowed;
  std::vector<std::string> commands_denied;

  bool operator==(const PermissionDef&) const = default;
};

struct PermissionSetDef {
  std::string identifier;
  std::string description;
  // Permission identifiers of the same manifest, or "<manifest key>:<set>" for another
  // manifest's set; in the set's own order.
  std::vector<std::string> members;

  bool operator==(const PermissionSetDef&) const = default;
};

using PermissionMap = std::map<std::string, PermissionDef>;
using PermissionSetMap = std::map<std::string, PermissionSetDef>;

struct PermissionManifest {
  std::optional<PermissionSetDef> default_set;
  PermissionMap permissions;
  PermissionSetMap permission_sets;

  bool operator==(const PermissionManifest&) const = default;
};

// std::map<std::string, ...> orders keys by unsigned bytes, a prefix before its extensions.
using PermissionManifests = std::map<std::string, PermissionManifest>;

// Insert or replace by key; the displaced value, if any, is handed back.
std::optional<PermissionDef> acl_permission_insert(PermissionMap& permissions,
                                                   std::string identifier,
                                                   PermissionDef permission);
std::optional<PermissionManifest> acl_manifest_insert(PermissionManifests& manifests,
                                                      std::string key, PermissionManifest manifest);

// The fifteen compiled-in manifests.
PermissionManifests build_permission_manifests();

}  // namespace ume
