#pragma once
// The page side of the shell. The bridge script runs in the bridge's own
// script world in every frame, before the page's scripts: no page code
// reaches the invoke key it holds, nor the fetch that carries the largest
// requests. It hands the backend's side in the engine the page surface, a
// script that defines the frozen page API object in the page's world on top
// of the few native functions that side provides for the one document (send,
// adopt, drop), with its fetch and the key. No page built-in is on the road
// between a request and the shell, or between an event and the document's
// handler.

#include <string>
#include <string_view>

namespace shell {

// The bridge world's global through which the bridge hands over the page
// surface, its request function and the invoke key: attach(surface, invoke, key).
inline constexpr std::string_view kBridgeAttachName = "__shell_attach__";
// The header in which the bridge names the calling document.
inline constexpr std::string_view kDocumentHeader = "X-Shell-Document";

// A text as a JavaScript string literal, safe to put into script source.
std::string js_string_literal(std::string_view text);

std::string bridge_script(std::string_view api_name, std::string_view invoke_key,
                          std::string_view webview_label);

}  // namespace shell
