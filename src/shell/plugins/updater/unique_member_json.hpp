#pragma once
// JSON parsing that refuses an object naming the same member twice: which of
// the two a reader would take is anyone's guess, so the text is unreadable.

#include <nlohmann/json.hpp>
#include <string_view>

#include "util/result.hpp"

namespace shell::plugins::updater {

// The parsed value, or the parser's error, or the first member found twice.
util::Result<nlohmann::json> parse_json_with_unique_members(std::string_view text);

}  // namespace shell::plugins::updater
