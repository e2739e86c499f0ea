/*
 * Parses JSON with nlohmann's parser and a callback that keeps a set of member names for each
 * object still open, noting the first name repeated within one object; the repeat is reported only
 * after the whole text parsed.
 */
#include "shell/plugins/updater/unique_member_json.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace shell::plugins::updater {

util::Result<nlohmann::json> parse_json_with_unique_members(std::string_view text) {
  using Event = nlohmann::json::parse_event_t;
  // One set per open object, so the same name in sibling or nested objects is allowed.
  std::vector<std::set<std::string>> open_objects;  // the names seen so far, innermost last
  std::optional<std::string> repeated;
  const auto watch = [&](int, Event event, nlohmann::json& parsed) {
    if (event == Event::object_start) open_objects.emplace_back();
    if (event == Event::object_end) open_objects.pop_back();
    // The callback always returns true, so parsing continues after a repeat and a later syntax
    // error is reported instead of it.
    if (event == Event::key && !open_objects.back().insert(parsed.get<std::string>()).second &&
        !repeated) {
      repeated = parsed.get<std::string>();
    }
    return true;
  };
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text, watch);
  } catch (const nlohmann::json::exception& error) {
    // Not only syntax: a number too large for a double is out_of_range.
    return util::Error{error.what()};
  }
  if (repeated) return util::Error{"the member \"" + *repeated + "\" occurs twice in one object"};
  return json;
}

}  // namespace shell::plugins::updater
