/*
 * Joins the asset scheme, "://", the asset host, "/index.html" and the query, which is appended
 * unchanged.
 */
#include "main_window/start_screen_address.hpp"

#include "shell/shell_config.hpp"

namespace ume {

std::string start_screen_address(std::string_view query) {
  std::string address(shell::kAssetScheme);
  address.append("://").append(shell::kAssetSchemeHost).append("/index.html").append(query);
  return address;
}

}  // namespace ume
