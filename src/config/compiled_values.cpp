/*
 * Fills CompiledValues from the product's build options for the site, sign-in popup hosts, update
 * hosts, key and CA, and the development flag; product name, version, deep-link scheme and
 * development URL keep the struct's defaults.
 */
#include "config/compiled_values.hpp"

#include "config/build_options.hpp"

namespace ume {

CompiledValues product_values() {
  CompiledValues values;
  values.site_host = build_options::kSiteHost;
  values.sign_in_popup_hosts = build_options::kSignInPopupHosts;
  values.update_primary_host = build_options::kUpdatePrimaryHost;
  values.update_fallback_host = build_options::kUpdateFallbackHost;
  values.update_public_key = build_options::kUpdatePublicKey;
  values.update_trusted_ca = build_options::kUpdateTrustedCa;
  values.development = build_options::kDevelopment;
  return values;
}

}  // namespace ume
