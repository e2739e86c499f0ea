#pragma once
// What the backend's own schemes read from a request URL. Only the host the
// shell serves on is answered; the query and fragment play no part.

#include <optional>
#include <string>
#include <string_view>

#include "shell/shell_config.hpp"
#include "util/url.hpp"
#include "util/url_encoding.hpp"

namespace shell::gtk {

// The decoded path of a URL on `host`, without its leading '/'.
inline std::optional<std::string> decoded_path_on_host(std::string_view uri,
                                                       std::string_view host) {
  const auto url = util::parse_url(uri);
  if (!url || url->has_opaque_path() || url->host() != host) return std::nullopt;
  std::string path = url->pathname();
  if (!path.empty()) path.erase(0, 1);
  return util::url_detail::percent_decode(path);
}

// "app://localhost/media/a.mp4?x" gives "/media/a.mp4".
inline std::optional<std::string> asset_path_of(std::string_view uri) {
  auto path = decoded_path_on_host(uri, kAssetSchemeHost);
  if (!path) return std::nullopt;
  return "/" + *path;
}

// "ipc://localhost/plugin%3Aevent%7Cemit" gives "plugin:event|emit"; an
// empty command is none.
inline std::optional<std::string> ipc_command_of(std::string_view uri) {
  auto command = decoded_path_on_host(uri, kAssetSchemeHost);
  if (!command || command->empty()) return std::nullopt;
  return command;
}

}  // namespace shell::gtk
