#pragma once
// The system opener ("shell"): hands web, mail and telephone links to the
// system's default handler, never through a command line. Its page script
// sends clicks on target=_blank links of those kinds to `open` instead of
// letting them become new-window requests.

#include <string_view>

#include "shell/plugin.hpp"

namespace shell::plugins {

inline constexpr std::string_view kOpenerName = "shell";

// Only http, https, mailto and tel URLs are opened; anything else is refused.
util::Status open_url(AppHandle& app, std::string_view url);

util::Result<Plugin> opener_plugin(std::string_view page_api_name);

}  // namespace shell::plugins
