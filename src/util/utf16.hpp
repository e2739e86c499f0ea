#pragma once
// UTF-16 text, as JavaScript engines hold strings, written as UTF-8.

#include <unicode/utf.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace util {

namespace utf16_detail {

// Eight ASCII code units at `from` as their eight bytes at `to`; false, and
// nothing written, when one of them is not ASCII.
inline bool narrow_eight_ascii(const char16_t* from, char* to) {
  constexpr std::uint64_t kNotAscii = 0xFF80FF80FF80FF80;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::memcpy(&first, from, sizeof first);
  std::memcpy(&second, from + 4, sizeof second);
  if (((first | second) & kNotAscii) != 0) return false;
  // The low byte of each 16-bit unit, in order (the units are little-endian).
  const auto narrow = [](std::uint64_t units) {
    return (units & 0xFF) | ((units >> 8) & 0xFF00) | ((units >> 16) & 0xFF0000) |
           ((units >> 24) & 0xFF000000);
  };
  const std::uint64_t bytes = narrow(first) | (narrow(second) << 32);
  std::memcpy(to, &bytes, sizeof bytes);
  return true;
}

}  // namespace utf16_detail

// `text` as UTF-8, every code unit kept (NUL too), a surrogate without its
// other half written as U+FFFD: a name that differs from a known one by such
// a unit never reads as that name.
inline std::string utf8_from_utf16(std::u16string_view text) {
  static_assert(std::endian::native == std::endian::little);
  // Room for ASCII, which texts mostly are; widened at the first other unit.
  std::string out(text.size(), '\0');
  bool widened = false;
  char* next = out.data();
  std::size_t at = 0;
  while (at < text.size()) {
    while (text.size() - at >= 8 && utf16_detail::narrow_eight_ascii(text.data() + at, next)) {
      next += 8;
      at += 8;
    }
    if (at == text.size()) break;
    const std::size_t unit = at;
    UChar32 code = 0;
    U16_NEXT(text.data(), at, text.size(), code);  // a pair as one character
    if (code >= 0x80 && !widened) {
      const std::size_t written = static_cast<std::size_t>(next - out.data());
      out.resize(written + (text.size() - unit) * 3);
      next = out.data() + written;
      widened = true;
    }
    if (U_IS_SURROGATE(code)) code = 0xFFFD;
    auto written = static_cast<std::size_t>(next - out.data());
    U8_APPEND_UNSAFE(out.data(), written, code);
    next = out.data() + written;
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
  return out;
}

}  // namespace util
