#pragma once
// The values a page binds to a statement's parameters, from JSON.

#include <nlohmann/json.hpp>

#include "util/result.hpp"

struct sqlite3_stmt;

namespace shell::plugins::sql {

// Binds `values` (an array, or null for none) by position: the first value to
// "?", "?1" or "$1", and so on. Null, booleans (1/0), 64-bit integers, reals
// and texts bind; anything else is refused, naming its index. Parameters
// without a value stay null.
util::Status bind_values(sqlite3_stmt* statement, const nlohmann::json& values);

}  // namespace shell::plugins::sql
