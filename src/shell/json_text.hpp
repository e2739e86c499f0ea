#pragma once
// The JSON text of a value, as answers and events carry it to a page. It is
// the text the JSON library writes (compact, members in key order, numbers
// alike), written without going over strings character by character: answers
// carry large texts, mostly runs of plain bytes. Strings may hold bytes a
// page sent: an ill-formed UTF-8 sequence becomes U+FFFD rather than an error.

#include <cstddef>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace shell {

std::string json_text(const nlohmann::json& value);

// The same pieces for a writer that writes its answer straight into text.
// A string, quoted and escaped; writing stops, with false, once `out` passes
// `limit` bytes, so that a bound on an answer holds for what it would weigh.
bool append_json_string(std::string& out, std::string_view text,
                        std::size_t limit = std::numeric_limits<std::size_t>::max());
// A number ("null" for one that is not finite).
void append_json_double(std::string& out, double number);

}  // namespace shell
