#pragma once
// Bytes that stand for themselves inside a JSON string: printable ASCII but
// the quote and the backslash. Readers and writers of JSON text go over runs
// of them at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace shell {

inline constexpr std::array<bool, 256> kPlainJsonStringBytes = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 0x80; ++byte) plain[byte] = byte != '"' && byte != '\\';
  return plain;
}();

// Where the run of plain bytes that starts at `at` ends: at the first byte
// that is not plain, or at the end of `text`. Large texts are mostly plain,
// so it looks at eight bytes in one step.
inline std::size_t plain_json_run_end(std::string_view text, std::size_t at) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  // Whether some byte of `word` is below `bound` (at most 0x80).
  const auto has_byte_below = [](std::uint64_t word, std::uint64_t bound) {
    return ((word - kOnes * bound) & ~word & kHighBits) != 0;
  };
  const auto has_byte = [&](std::uint64_t word, unsigned char byte) {
    return has_byte_below(word ^ (kOnes * byte), 1);
  };
  while (text.size() - at >= sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    if ((word & kHighBits) != 0 || has_byte_below(word, 0x20) || has_byte(word, '"') ||
        has_byte(word, '\\')) {
      break;
    }
    at += sizeof word;
  }
  while (at < text.size() && kPlainJsonStringBytes[static_cast<unsigned char>(text[at])]) ++at;
  return at;
}

}  // namespace shell
