#pragma once
// The application's plugin "external-navigation": every navigation of every
// webview is allowed, handed to the system or refused by where its URL
// belongs; each main-window navigation to the product site arms a load
// watchdog, and a product-site page that finishes loading in the main window
// disarms them all and marks the site loaded; a main-window navigation that
// ends without a document disarms them too. Reads and writes the managed
// SiteLoadState.

#include <string>

#include "shell/plugin.hpp"
#include "util/result.hpp"

namespace ume {

// `site_host` is the product site's host, as the URL classifier knows it.
util::Result<shell::Plugin> external_navigation_plugin(std::string site_host);

}  // namespace ume
