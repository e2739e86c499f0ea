/*
 * Binds a JSON array of values to a prepared statement's parameters, one parameter at a time.
 * value_index picks the array element a parameter takes. bind_one converts that element according
 * to its JSON type and binds it, and refused formats errors that name the element's index.
 */
#include "shell/plugins/sql/sqlite_values.hpp"

#include <sqlite3.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace shell::plugins::sql {

namespace {

// Which value a parameter takes: "$N" names the Nth value wherever it stands;
// every other parameter takes the value at its own position ("?NNN" is at
// position NNN).
std::size_t value_index(sqlite3_stmt* statement, int parameter) {
  // For example, in "SELECT ?, $1" the "?" is parameter 1 and takes value 0, and "$1", which is
  // parameter 2, also takes value 0. Names such as ":x", "$0" or "$a" fall back to their position.
  const char* name = sqlite3_bind_parameter_name(statement, parameter);
  if (name != nullptr && name[0] == '$') {
    const std::string_view digits(name + 1);
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole name after "$" must be digits forming a number of at least 1, so "$0" and "$1a"
    // are bound by position.
    if (error == std::errc() && end == digits.data() + digits.size() && number > 0) {
      return number - 1;
    }
  }
  return static_cast<std::size_t>(parameter - 1);
}

util::Status refused(std::size_t index, const std::string& why) {
  return util::Error{"cannot bind the value at index " + std::to_string(index) + ": " + why};
}

util::Status bind_one(sqlite3_stmt* statement, int parameter, const nlohmann::json& value,
                      std::size_t index) {
  int code = SQLITE_OK;
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      code = sqlite3_bind_null(statement, parameter);
      break;
    case nlohmann::json::value_t::boolean:
      // SQLite has no boolean type, so true and false are stored as the integers 1 and 0.
      code = sqlite3_bind_int64(statement, parameter, value.get<bool>() ? 1 : 0);
      break;
    case nlohmann::json::value_t::number_integer:
      code = sqlite3_bind_int64(statement, parameter, value.get<std::int64_t>());
      break;
    // nlohmann::json keeps non-negative integers it parsed as unsigned, so an ordinary 7 arrives
    // here; only values above INT64_MAX are refused.
    case nlohmann::json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return refused(index, "the integer is larger than a 64-bit signed integer");
      }
      code = sqlite3_bind_int64(statement, parameter, static_cast<std::int64_t>(number));
      break;
    }
    case nlohmann::json::value_t::number_float:
      code = sqlite3_bind_double(statement, parameter, value.get<double>());
      break;
    case nlohmann::json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      // SQLITE_TRANSIENT makes SQLite copy the text rather than keep a pointer into the JSON
      // value.
      code = sqlite3_bind_text64(statement, parameter, text.data(), text.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
      break;
    }
    default:
      return refused(index, std::string("an ") + value.type_name() +
                                " is none of null, boolean, number or text");
  }
  if (code != SQLITE_OK) return util::Error{sqlite3_errmsg(sqlite3_db_handle(statement))};
  return util::ok_status();
}

}  // namespace

util::Status bind_values(sqlite3_stmt* statement, const nlohmann::json& values) {
  if (values.is_null()) return util::ok_status();
  if (!values.is_array()) return util::Error{"the values must be an array"};
  const int parameters = sqlite3_bind_parameter_count(statement);
  for (int parameter = 1; parameter <= parameters; ++parameter) {
    const std::size_t index = value_index(statement, parameter);
    // A parameter whose index lies beyond the array's end is skipped and stays null; extra values
    // go unused.
    if (index >= values.size()) continue;
    const util::Status bound = bind_one(statement, parameter, values[index], index);
    if (!bound) return bound;
  }
  return util::ok_status();
}

}  // namespace shell::plugins::sql
