/*
 * Classifies a frame's URL by its parsed scheme: allow it, hand it to the system, or cancel it.
 */
#include "frame_navigation/sub_frame_decision.hpp"

#include "util/url.hpp"

namespace ume {

SubFrameDecision decide_sub_frame_navigation(std::string_view url) {
  const auto parsed = util::parse_url(url);
  // Text that does not parse as a URL is cancelled, never allowed.
  if (!parsed) return SubFrameDecision::Cancel;
  const std::string& scheme = parsed->scheme();
  if (scheme == "tel" || scheme == "mailto") return SubFrameDecision::HandOver;
  if (scheme == "http" || scheme == "https" || scheme == "blob" || scheme == "data") {
    return SubFrameDecision::Allow;
  }
  // Only the exact hrefs about:blank and about:srcdoc pass; about:blank#x or any other about page
  // falls through to Cancel.
  if (scheme == "about" && (parsed->href() == "about:blank" || parsed->href() == "about:srcdoc")) {
    return SubFrameDecision::Allow;
  }
  return SubFrameDecision::Cancel;
}

}  // namespace ume
