/*
 * Builds the shell's permission check. Each command call is classified by its page's origin
 * against the local asset scheme and host. It is then looked up in the shared grant table together
 * with its window and webview labels. A refusal passes on the table's error.
 */
#include "lib/permission_gate.hpp"

#include "capabilities/permission_check.hpp"

namespace ume {

shell::PermissionCheck permission_gate(std::shared_ptr<const PermissionAuthority> authority) {
  LocalPages local{std::string(shell::kAssetScheme), std::string(shell::kAssetSchemeHost), {}};
  return [authority = std::move(authority),
          local = std::move(local)](const shell::CallerInfo& call) -> util::Status {
    const PageOrigin origin = classify_call_origin(call.page_url, local);
    const auto grants = check_command_permission(authority->grants, call.command,
                                                 {call.window_label, call.webview_label, origin});
    if (!grants) return util::Error{grants.error()};
    return util::ok_status();
  };
}

}  // namespace ume
