#pragma once
// The page side of the shell: the script put into every frame of every page
// before the page's own scripts, which defines the frozen page API object and
// carries requests to the shell; and the script that delivers an event to it.

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/event_registry.hpp"

namespace shell {

// A text as a JavaScript string literal, safe to put into script source.
std::string js_string_literal(std::string_view text);

std::string bridge_script(std::string_view api_name, std::string_view invoke_key,
                          std::string_view webview_label);

// Calls the page's handler number `page_handler` with { event, payload }.
std::string event_delivery_script(std::uint64_t page_handler, const Event& event);

}  // namespace shell
