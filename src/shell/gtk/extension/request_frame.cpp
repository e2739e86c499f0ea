#include "shell/gtk/extension/request_frame.hpp"

#include <algorithm>
#include <cctype>

namespace shell::gtk {

bool has_scheme(std::string_view url, std::string_view scheme) {
  return url.size() > scheme.size() && url[scheme.size()] == ':' &&
         std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

bool is_network_url(std::string_view url) {
  return has_scheme(url, "http") || has_scheme(url, "https");
}

std::optional<FrameOfRequest> frame_of_request(std::string_view url, std::string_view destination,
                                               std::string_view page_url,
                                               std::string_view redirected_from) {
  if (!is_network_url(url)) return std::nullopt;
  if (destination == "document") return FrameOfRequest{RequestFrame::Main, true};
  if (destination == "iframe" || destination == "frame") {
    return FrameOfRequest{RequestFrame::Sub, true};
  }
  // An <object> or <embed> may hold a document or not.
  if (destination == "object" || destination == "embed") {
    return FrameOfRequest{RequestFrame::Sub, false};
  }
  if (!destination.empty()) return std::nullopt;
  // During a main-frame load the page's address is the one being loaded; a
  // redirect's new request still shows the address that redirected.
  const std::string_view loaded = redirected_from.empty() ? url : redirected_from;
  return FrameOfRequest{page_url == loaded ? RequestFrame::Main : RequestFrame::Sub, false};
}

}  // namespace shell::gtk
