#include "shell/gtk/page_location.hpp"

#include "util/url.hpp"

namespace shell::gtk {

namespace {

// The host where there is one; otherwise the address itself (about:blank).
std::string location_of(std::string_view uri) {
  const auto url = util::parse_url(std::string(uri));
  if (url && url->host() && !url->host()->empty()) return *url->host();
  return std::string(uri);
}

}  // namespace

PageLocationText page_location_text(std::string_view uri, bool secure) {
  return {location_of(uri), secure ? "Secure connection" : "Not secure"};
}

PageLocationText failed_page_location_text(std::string_view uri, std::string_view error) {
  return {location_of(uri), "Could not load the page: " + std::string(error)};
}

}  // namespace shell::gtk
