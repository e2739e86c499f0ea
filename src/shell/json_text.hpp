#pragma once
// The JSON text of a value, as answers and events carry it to a page. It is
// the text the JSON library writes (compact, members in key order, numbers
// alike), written without going over strings character by character: answers
// carry large texts, mostly runs of plain bytes. Strings may hold bytes a
// page sent: an ill-formed UTF-8 sequence becomes U+FFFD rather than an error.

#include <nlohmann/json.hpp>
#include <string>

namespace shell {

std::string json_text(const nlohmann::json& value);

}  // namespace shell
