#pragma once
// The compiled-in values the context is built from. The build options give the
// product's; tests pass their own.

#include <array>
#include <string_view>

namespace ume {

struct CompiledValues {
  std::string_view product_name = "ume";
  std::string_view version = "0.1.24";
  std::string_view site_host;  // the product site, served over HTTPS
  // The outside identity provider's sign-in hosts: their https pages open in a popup.
  std::array<std::string_view, 3> sign_in_popup_hosts{};
  std::string_view deep_link_scheme = "ume";
  std::string_view update_primary_host;
  std::string_view update_fallback_host;
  std::string_view update_public_key;
  std::string_view update_trusted_ca;  // PEM file; empty: the system's store alone
  std::string_view development_url = "http://localhost:3000/";
  bool development = false;  // grants the page commands to the development server
};

CompiledValues product_values();

}  // namespace ume
