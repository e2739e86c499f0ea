#pragma once
// UTF-16 text, as JavaScript engines hold strings, written as UTF-8.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace util {

// `text` as UTF-8, every code unit kept (NUL too), a surrogate without its
// other half written as U+FFFD: a name that differs from a known one by such
// a unit never reads as that name.
inline std::string utf8_from_utf16(std::u16string_view text) {
  std::string out(text.size() * 3, '\0');
  char* next = out.data();
  const auto put = [&next](unsigned byte) { *next++ = static_cast<char>(byte); };
  std::size_t at = 0;
  while (at < text.size()) {
    // Texts are mostly ASCII: four code units at a time while they are.
    constexpr std::uint64_t kNotAscii = 0xFF80FF80FF80FF80;
    std::uint64_t units = 0;
    while (text.size() - at >= 4 &&
           (std::memcpy(&units, text.data() + at, sizeof units), (units & kNotAscii) == 0)) {
      for (int i = 0; i < 4; ++i) put(text[at + i]);
      at += 4;
    }
    if (at == text.size()) break;
    char32_t code = text[at++];
    if (code >= 0xD800 && code <= 0xDFFF) {
      const bool paired =
          code <= 0xDBFF && at < text.size() && text[at] >= 0xDC00 && text[at] <= 0xDFFF;
      code = paired ? 0x10000 + ((code - 0xD800) << 10) + (text[at++] - 0xDC00) : 0xFFFD;
    }
    if (code < 0x80) {
      put(code);
    } else if (code < 0x800) {
      put(0xC0 | (code >> 6));
      put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      put(0xE0 | (code >> 12));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    } else {
      put(0xF0 | (code >> 18));
      put(0x80 | ((code >> 12) & 0x3F));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    }
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
  return out;
}

}  // namespace util
