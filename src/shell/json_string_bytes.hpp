#pragma once
// Bytes that stand for themselves inside a JSON string: printable ASCII but
// the quote and the backslash. Readers and writers of JSON text go over runs
// of them at once.

#include <array>

namespace shell {

inline constexpr std::array<bool, 256> kPlainJsonStringBytes = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 0x80; ++byte) plain[byte] = byte != '"' && byte != '\\';
  return plain;
}();

}  // namespace shell
