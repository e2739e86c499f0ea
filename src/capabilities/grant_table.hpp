#pragma once
// The resolved permission table: for each command key, the grants that say from
// which kind of page and from which windows a call is allowed. Built once at
// start-up and read-only afterwards, so any thread may read it.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/glob.hpp"
#include "util/result.hpp"
#include "util/url_pattern.hpp"

namespace ume {

// Where a granted call must come from: the application's own local pages, or
// pages whose URL matches a pattern. Copies share the compiled pattern.
struct CallOrigin {
  std::shared_ptr<const util::UrlPattern> remote_pattern;  // null: Local
  bool is_local() const { return remote_pattern == nullptr; }
};

struct CommandGrant {
  CallOrigin origin;
  std::vector<util::Glob> window_globs;
  std::vector<util::Glob> webview_globs;
};

using GrantMap = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct GrantTable {
  GrantMap allowed;
  GrantMap denied;                // a denied grant wins over every allowed grant of its key
  bool has_app_manifest = false;  // set: the table decides every call
};

struct GrantSettings {
  std::string_view site_host;
  bool development = false;  // also grant the loopback development server
};

// Every compiled-in key with its grants: local pages, the product site, its
// subdomains (and in development builds the server on localhost:3000), each
// in the windows "main" and "print-*". A pattern that fails to compile is an error.
util::Result<GrantTable> build_grant_table(const GrantSettings& settings);

}  // namespace ume
