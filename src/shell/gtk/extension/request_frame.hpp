#pragma once
// Which requests the web-process extension asks the UI process about, and
// what it can tell of their frame. The engine marks a navigation request with
// Sec-Fetch-Dest ("document" for the main frame, "iframe" or "frame" for a
// sub-frame); pages cannot set that header. Requests to origins the engine
// does not hold trustworthy carry none: then a request for the page's own
// address is the main frame's, and any other may be a sub-frame's navigation
// or a sub-resource, which only the UI process (having seen the navigation
// decisions) can tell apart.
//
// Only http and https requests are asked about: loads of other schemes send
// nothing over the network, and the UI process decides them when the engine
// asks for its navigation decision.

#include <optional>
#include <string_view>

#include "shell/gtk/extension/navigation_wire.hpp"

namespace shell::gtk {

struct FrameOfRequest {
  RequestFrame frame = RequestFrame::Main;
  bool certain = false;

  bool operator==(const FrameOfRequest&) const = default;
};

// Whether `url` begins with `scheme` (lower case) and a colon, in any case.
bool has_scheme(std::string_view url, std::string_view scheme);

// http: or https:, the schemes whose loads leave over the network.
bool is_network_url(std::string_view url);

// `destination`: the request's Sec-Fetch-Dest ("" when absent); `page_url`:
// the page's address as the engine has it at this moment (for a main-frame
// navigation, the address being loaded); `redirected_from`: the address that
// answered with a redirect to `url` ("" for a first request). nullopt: not a
// request to ask about.
std::optional<FrameOfRequest> frame_of_request(std::string_view url, std::string_view destination,
                                               std::string_view page_url,
                                               std::string_view redirected_from);

}  // namespace shell::gtk
