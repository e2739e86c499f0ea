/*
 * Trims White_Space code points from both ends of valid UTF-8. It steps over one whole encoded
 * character at a time, decodes it and looks it up in a fixed table.
 */
#include "app_icon/white_space.hpp"

#include <algorithm>
#include <array>

namespace ume {

namespace {

// Every code point with the White_Space property (Unicode 15).
constexpr std::array<char32_t, 25> kWhiteSpace = {
    0x09,   0x0a,   0x0b,   0x0c,   0x0d,   0x20,   0x85,   0xa0,   0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200a, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000};

bool is_continuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The code point whose encoding is exactly `bytes` (well-formed UTF-8).
char32_t decode(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes.front());
  if (bytes.size() == 1) return lead;
  // Keeps the lead byte's payload bits: five for a two-byte lead, four for a three-byte lead. For
  // C2 A0, 0xC2 & 0x1f is 2, and (2 << 6) | 0x20 gives 0xA0.
  char32_t point = lead & (0xff >> (bytes.size() + 1));
  for (const char byte : bytes.substr(1)) point = (point << 6) | (static_cast<unsigned char>(byte) & 0x3f);
  return point;
}

bool is_white_space(std::string_view encoded) {
  return std::find(kWhiteSpace.begin(), kWhiteSpace.end(), decode(encoded)) != kWhiteSpace.end();
}

std::size_t length_of_first(std::string_view text) {
  std::size_t length = 1;
  while (length < text.size() && is_continuation(static_cast<unsigned char>(text[length]))) ++length;
  return length;
}

// Counts back over continuation bytes to the lead byte, so a text ending in C2 A0 has a two-byte
// last character.
std::size_t length_of_last(std::string_view text) {
  std::size_t length = 1;
  while (length < text.size() &&
         is_continuation(static_cast<unsigned char>(text[text.size() - length]))) {
    ++length;
  }
  return length;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty() && is_white_space(text.substr(0, length_of_first(text)))) {
    text.remove_prefix(length_of_first(text));
  }
  while (!text.empty() && is_white_space(text.substr(text.size() - length_of_last(text)))) {
    text.remove_suffix(length_of_last(text));
  }
  return text;
}

}  // namespace ume
