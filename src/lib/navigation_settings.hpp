#pragma once
// What the navigation policy compares against, copied from the compiled-in
// values once at assembly: the hooks and handlers keep it for the life of the
// application.

#include <array>
#include <string>

#include "config/compiled_values.hpp"

namespace ume {

struct NavigationSettings {
  std::string site_host;  // the product site, over https on port 443
  std::array<std::string, 3> sign_in_popup_hosts;

  static NavigationSettings from(const CompiledValues& values) {
    NavigationSettings settings{std::string(values.site_host), {}};
    for (std::size_t i = 0; i < settings.sign_in_popup_hosts.size(); ++i) {
      settings.sign_in_popup_hosts[i] = values.sign_in_popup_hosts[i];
    }
    return settings;
  }
};

}  // namespace ume
