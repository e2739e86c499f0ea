#pragma once
// The JSON arguments of one command request, checked whole in one pass and
// then kept as the text the page sent. A member's value is parsed only when a
// command reads it, and a command that only hands a member on (an event's
// payload) takes its text as it came: a large argument is never built into a
// tree it does not need, nor written out again.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace shell {

// Arguments nested deeper than this (the arguments object itself is level 1)
// are refused while they are checked: copying or writing out page data
// recurses once per level, and real pages stay within a few dozen.
inline constexpr int kMaxArgumentDepth = 128;

class IpcArguments {
 public:
  // No arguments: an empty object.
  IpcArguments() = default;

  // `text` must be one JSON object, as the JSON parser takes it (empty text
  // reads as {}), nested no deeper than kMaxArgumentDepth. The error says
  // what is wrong with it.
  static util::Result<IpcArguments> from_text(std::string text);

  // The whole arguments as the page wrote them ("{}" for none).
  std::string_view text() const { return text_.empty() ? std::string_view("{}") : text_; }
  // The member's value as the page wrote it; nullopt when absent. When a key
  // comes twice, the last one counts.
  std::optional<std::string_view> text_of(std::string_view key) const;
  // The same, parsed.
  std::optional<nlohmann::json> value_of(std::string_view key) const;

 private:
  struct Member {
    std::string key;  // unescaped
    std::size_t begin;
    std::size_t size;
  };

  std::string text_;
  std::vector<Member> members_;
};

}  // namespace shell
