#pragma once
// Well-formed UTF-8, byte by byte, for the readers that check text they keep
// as it came (URLs, page arguments).

#include <cstddef>
#include <string_view>

namespace util {

// The length of the well-formed UTF-8 sequence at `at` (1 for ASCII), or 0
// when ill-formed: no overlong forms, no surrogates, nothing past U+10FFFF.
// `subpart`, when given, gets the length of the maximal subpart there, which
// a replacement character stands for (as the Encoding Standard does).
inline std::size_t utf8_sequence_length(std::string_view text, std::size_t at,
                                        std::size_t* subpart = nullptr) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (subpart != nullptr) *subpart = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size() || byte(at + i) < low || byte(at + i) > high) return 0;
    if (subpart != nullptr) *subpart = i + 1;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

}  // namespace util
