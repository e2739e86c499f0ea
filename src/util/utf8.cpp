/*
 * Walks UTF-8 text one Unicode scalar value at a time with ICU's U8_NEXT, so a prefix is cut and
 * white space is trimmed on character boundaries, never inside a character. Each step comes from
 * character_at, which gives the value and the byte after it; an ill-formed sequence still moves
 * forward as one character, with a negative value.
 */
#include "util/utf8.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace util {

namespace {

struct Character {
  UChar32 value;    // negative for an ill-formed sequence
  std::size_t end;  // the byte after it
};

Character character_at(std::string_view text, std::size_t at) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  auto index = static_cast<std::int32_t>(at);
  UChar32 value = 0;
  // On an ill-formed sequence U8_NEXT sets a negative value and still moves index past at least
  // one byte, so every caller's loop makes progress.
  U8_NEXT(bytes, index, static_cast<std::int32_t>(text.size()), value);
  return {value, static_cast<std::size_t>(index)};
}

// The sign test keeps an ill-formed sequence from ever counting as white space.
bool is_white_space(UChar32 value) { return value >= 0 && u_isUWhiteSpace(value); }

}  // namespace

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  // One character per turn: "aéb" (bytes 61 C3 A9 62) with count 2 stops at byte 3, giving "aé";
  // count 0 gives an empty view.
  for (std::size_t taken = 0; taken < count && end < text.size(); ++taken) {
    end = character_at(text, end).end;
  }
  return text.substr(0, end);
}

std::string_view trim_unicode_white_space(std::string_view text) {
  // begin stays at size until a non-space character is found; end moves to the end of each one, so
  // " a b " gives "a b" and an all-space text ends with begin >= end, an empty view.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Character character = character_at(text, at);
    if (!is_white_space(character.value)) {
      if (begin == text.size()) begin = at;
      end = character.end;
    }
    at = character.end;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace util
