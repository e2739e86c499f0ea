#pragma once
// What the backend's own schemes read from a request. Of a URL, only the host
// the shell serves on is answered; the query and fragment play no part.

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

// The command of an IPC request travels percent-encoded in a header of its
// own, where nothing normalises it as a URL path would ("", ".", "..").
inline constexpr const char* kIpcCommandHeader = "X-Invoke-Command";

// "plugin%3Aevent%7Cemit" gives "plugin:event|emit"; no header, no command.
inline std::optional<std::string> ipc_command_of(const std::optional<std::string>& header) {
  if (!header) return std::nullopt;
  return util::url_detail::percent_decode(*header);
}

}  // namespace shell::gtk
