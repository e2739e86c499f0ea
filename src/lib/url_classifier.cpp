#include "lib/url_classifier.hpp"

#include "shell/shell_config.hpp"

namespace ume {
namespace {

using enum NavigationVerdict;

// The product site over https: in the application on the standard port only.
NavigationVerdict classify_https(const util::Url& url, std::string_view site_host) {
  if (url.host() != site_host || url.port_or_default() != 443) return External;
  return is_external_site_path(url.pathname()) ? External : InApp;
}

NavigationVerdict classify_plain(const util::Url& url, std::string_view site_host) {
  const std::string& scheme = url.scheme();
  if (scheme == "tel" || scheme == "mailto") return External;
  // The shell's files served over http or https, on any port.
  if ((scheme == "http" || scheme == "https") && url.host() == shell::kAssetHost) return InApp;
  if (scheme == "http") return External;
  if (scheme == "https") return classify_https(url, site_host);
  if (scheme == shell::kAssetScheme) {
    return url.host() == shell::kAssetSchemeHost ? InApp : Blocked;
  }
  if (scheme == "about") return url.href() == "about:blank" ? InApp : Blocked;
  return Blocked;
}

// A blob goes where the URL it was made under goes, but never out. Real blob
// URLs wrap an origin, so nesting is shallow; the bound keeps a hostile chain
// from costing time quadratic in its length.
constexpr int kMaxBlobNesting = 8;

NavigationVerdict classify(const util::Url& url, std::string_view site_host, int blobs_left) {
  if (url.scheme() != "blob") return classify_plain(url, site_host);
  if (blobs_left == 0) return Blocked;
  const auto inner = util::parse_url(url.pathname());
  if (!inner) return Blocked;
  return classify(*inner, site_host, blobs_left - 1) == InApp ? InApp : Blocked;
}

}  // namespace

NavigationVerdict classify_navigation_url(const util::Url& url, std::string_view site_host) {
  return classify(url, site_host, kMaxBlobNesting);
}

bool is_external_site_path(std::string_view path) {
  return path.starts_with("/site/") || path.starts_with("/c/");
}

}  // namespace ume
