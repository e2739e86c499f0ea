#include "lib/url_classifier.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "shell/shell_config.hpp"
#include "util/url_encoding.hpp"

namespace ume {
namespace {

using enum NavigationVerdict;

// The path as a web server routes it: escapes decoded, runs of slashes merged
// and dot segments resolved, so that no spelling of a path slips past the test.
std::string routed_path(std::string_view path) {
  const std::string decoded = util::url_detail::percent_decode(path);
  std::vector<std::string_view> segments;
  std::string_view rest = decoded;
  bool ends_in_slash = false;
  while (!rest.empty()) {
    rest.remove_prefix(rest.front() == '/' ? 1 : 0);
    const std::size_t end = std::min(rest.find('/'), rest.size());
    const std::string_view segment = rest.substr(0, end);
    rest.remove_prefix(end);
    ends_in_slash = segment.empty() || segment == "." || segment == "..";
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
  }
  std::string routed;
  for (const std::string_view segment : segments) routed.append("/").append(segment);
  if (routed.empty() || ends_in_slash) routed.push_back('/');
  return routed;
}

// The product site over https: in the application on the standard port only.
NavigationVerdict classify_https(const util::Url& url, std::string_view site_host) {
  if (url.host() != site_host || url.port_or_default() != 443) return External;
  return is_external_site_path(url.pathname()) ? External : InApp;
}

// The shell serves its files only on the asset scheme: the asset host over
// http or https is whoever answers on the network, so it is judged like any host.
NavigationVerdict classify_plain(const util::Url& url, std::string_view site_host) {
  const std::string& scheme = url.scheme();
  if (scheme == "tel" || scheme == "mailto" || scheme == "http") return External;
  if (scheme == "https") return classify_https(url, site_host);
  if (scheme == shell::kAssetScheme) {
    return url.host() == shell::kAssetSchemeHost ? InApp : Blocked;
  }
  if (scheme == "about") return url.href() == "about:blank" ? InApp : Blocked;
  return Blocked;
}

}  // namespace

// A blob belongs where the URL it was made under belongs, but never leaves the
// application. A blob inside a blob names nothing the engine could load (a
// blob's own URL always wraps an origin), and following such a chain would cost
// time quadratic in the URL's length, so it is refused at once.
NavigationVerdict classify_navigation_url(const util::Url& url, std::string_view site_host) {
  if (url.scheme() != "blob") return classify_plain(url, site_host);
  const auto inner = util::parse_url(url.pathname());
  if (!inner || inner->scheme() == "blob") return Blocked;
  return classify_plain(*inner, site_host) == InApp ? InApp : Blocked;
}

bool is_external_site_path(std::string_view path) {
  const std::string routed = routed_path(path);
  return routed.starts_with("/site/") || routed.starts_with("/c/");
}

}  // namespace ume
