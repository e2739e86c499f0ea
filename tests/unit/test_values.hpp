#pragma once
// The compiled-in values the tests build ume's context from.

#include "config/compiled_values.hpp"

namespace ume::testing {

inline CompiledValues test_values() {
  CompiledValues values;
  values.site_host = "site.test";
  values.sign_in_popup_hosts = {"accounts.identity.test", "login.identity.test",
                                "auth.identity.test"};
  values.update_primary_host = "site.test";
  values.update_fallback_host = "downloads.test";
  values.update_public_key = "cHVibGljIGtleQ==";
  return values;
}

}  // namespace ume::testing
