#pragma once
// Whether a page may call a command: the calling page is classed as one of the
// application's local pages or a remote one, and the grant table decides.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capabilities/grant_table.hpp"
#include "util/result.hpp"
#include "util/url.hpp"

namespace ume {

// What counts as a local page: the shell's asset origin (scheme and host; the
// port is not compared) and the custom schemes it serves content of its own on.
struct LocalPages {
  std::string asset_scheme;
  std::string asset_host;
  std::vector<std::string> content_schemes;
};

struct PageOrigin {
  std::optional<util::Url> remote_url;  // nullopt: Local
  bool is_local() const { return !remote_url.has_value(); }
};

PageOrigin classify_call_origin(const util::Url& page_url, const LocalPages& local);

struct CallSite {
  std::string_view window_label;
  std::string_view webview_label;
  const PageOrigin& origin;
};

// The grants of `command_key` that let the call in, in table order; nullopt
// when a denied grant meets the call, the key is unknown, or none matches.
std::optional<std::vector<CommandGrant>> resolve_command_access(const GrantTable& table,
                                                                std::string_view command_key,
                                                                const CallSite& call);

// The whole decision: the matching grants, or the refusal text that the
// calling frame receives as data.
util::Result<std::vector<CommandGrant>> check_command_permission(const GrantTable& table,
                                                                 std::string_view command_key,
                                                                 const CallSite& call);

}  // namespace ume
