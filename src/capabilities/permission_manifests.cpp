/*
 * Turns every compiled-in table into a manifest in the manifests map. For each table,
 * permissions_for makes an "allow-" and a "deny-" permission per command, default_set_for builds
 * the "default" set from the table's members, and permission_sets stays empty. All inserts go
 * through insert_or_replace, and build_permission_manifests discards the displaced value it
 * returns. The table checks keep keys and command identifiers distinct, so no value is displaced.
 */
#include <span>
#include <string_view>
#include <utility>

#include "capabilities/manifest_tables.hpp"
#include "capabilities/permission_identifier.hpp"
#include "capabilities/permission_manifest.hpp"

namespace ume {
namespace {

template <class Value>
std::optional<Value> insert_or_replace(std::map<std::string, Value>& map, std::string key,
                                       Value value) {
  // try_emplace leaves value untouched when the key already exists, so value can still be moved
  // into the slot on the next line.
  auto [position, inserted] = map.try_emplace(std::move(key), std::move(value));
  if (inserted) return std::nullopt;
  return std::exchange(position->second, std::move(value));
}

void add_permission(PermissionMap& permissions, PermissionDef permission) {
  // The identifier is copied out first because the order in which the two moved arguments are
  // initialised is unspecified; reading permission.identifier after permission was moved could
  // give an empty key.
  std::string identifier = permission.identifier;
  acl_permission_insert(permissions, std::move(identifier), std::move(permission));
}

PermissionMap permissions_for(std::span<const std::string_view> commands) {
  PermissionMap permissions;
  for (std::string_view command : commands) {
    add_permission(permissions,
                   {permission_identifier(kAllowPrefix, command), {std::string(command)}, {}});
  }
  for (std::string_view command : commands) {
    add_permission(permissions,
                   {permission_identifier(kDenyPrefix, command), {}, {std::string(command)}});
  }
  return permissions;
}

std::string default_set_member(DefaultSet kind, std::string_view member) {
  // For example, "list_pending_shared_media" becomes "allow-list-pending-shared-media", while a
  // named_sets member such as "core:window:default" is kept as written.
  return kind == DefaultSet::allow_commands ? permission_identifier(kAllowPrefix, member)
                                            : std::string(member);
}

std::optional<PermissionSetDef> default_set_for(const ManifestTable& table) {
  if (table.default_set == DefaultSet::absent) return std::nullopt;
  PermissionSetDef set{std::string(kDefaultSetIdentifier), "", {}};
  for (std::string_view member : table.default_members) {
    set.members.push_back(default_set_member(table.default_set, member));
  }
  return set;
}

}  // namespace

std::optional<PermissionDef> acl_permission_insert(PermissionMap& permissions,
                                                   std::string identifier,
                                                   PermissionDef permission) {
  return insert_or_replace(permissions, std::move(identifier), std::move(permission));
}

std::optional<PermissionManifest> acl_manifest_insert(PermissionManifests& manifests,
                                                      std::string key,
                                                      PermissionManifest manifest) {
  return insert_or_replace(manifests, std::move(key), std::move(manifest));
}

PermissionManifests build_permission_manifests() {
  PermissionManifests manifests;
  for (const ManifestTable& table : kManifestTables) {
    acl_manifest_insert(manifests, std::string(table.key),
                        {default_set_for(table), permissions_for(table.commands), {}});
  }
  return manifests;
}

}  // namespace ume
