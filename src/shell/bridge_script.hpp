#pragma once
// The page side of the shell. The bridge script runs in the bridge's own
// script world in every frame, before the page's scripts: it alone holds the
// invoke key and the fetch that carries requests. It hands the backend's side
// in the engine the page surface, a script that defines the frozen page API
// object in the page's world on top of the few native functions that side
// provides for the one document (send, adopt, drop). No page built-in is on
// the road between a request and the bridge, or between an event and the
// document's handler.

#include <string>
#include <string_view>

namespace shell {

// The bridge world's global through which the bridge hands over the page
// surface and its request function: attach(surface, invoke).
inline constexpr std::string_view kBridgeAttachName = "__shell_attach__";
// The header in which the bridge names the calling document.
inline constexpr std::string_view kDocumentHeader = "X-Shell-Document";

// A text as a JavaScript string literal, safe to put into script source.
std::string js_string_literal(std::string_view text);

std::string bridge_script(std::string_view api_name, std::string_view invoke_key,
                          std::string_view webview_label);

}  // namespace shell
