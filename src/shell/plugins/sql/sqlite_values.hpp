#pragma once
// Between JSON and SQLite: the values a page binds to a statement's
// parameters, and the row objects it gets back.

#include <nlohmann/json.hpp>

#include "util/result.hpp"

struct sqlite3_stmt;

namespace shell::plugins::sql {

// Binds `values` (an array, or null for none) by position: the first value to
// "?", "?1" or "$1", and so on. Null, booleans (1/0), 64-bit integers, reals
// and texts bind; anything else is refused, naming its index. Parameters
// without a value stay null.
util::Status bind_values(sqlite3_stmt* statement, const nlohmann::json& values);

// The current row as an object keyed by column name (a repeated name keeps
// the value of its last column). An integer beyond 2^53 - 1 in size,
// which a JSON number cannot hold exactly, becomes the text of its digits;
// ill-formed UTF-8 in a text is repaired; a blob becomes an array of bytes.
nlohmann::json row_object(sqlite3_stmt* statement);

}  // namespace shell::plugins::sql
