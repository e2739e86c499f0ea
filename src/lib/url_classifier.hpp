#pragma once
// Where a URL belongs: in the application's own webview, with the system's
// default handler, or nowhere. Pure; safe on any thread.

#include <cstdint>
#include <string_view>

#include "util/url.hpp"

namespace ume {

enum class NavigationVerdict : std::uint8_t { InApp = 0, External = 1, Blocked = 2 };

// `site_host` is the product site's host, served over https on port 443.
NavigationVerdict classify_navigation_url(const util::Url& url, std::string_view site_host);

// Whether a page of the product site at this path is to leave the application.
bool is_external_site_path(std::string_view path);

}  // namespace ume
