/*
 * Fills 16 bytes from getrandom, retrying on interruption and short reads, then encodes them with
 * Z85. Each 4 bytes, read big-endian, become 5 base-85 digits written most significant first, so
 * 16 bytes give 20 characters.
 */
#include "shell/invoke_key.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace shell {

std::string z85_encode(std::span<const unsigned char, 16> bytes) {
  static constexpr char kAlphabet[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 4) {
    std::uint32_t value = 0;
    // Four bytes give at most 2^32 - 1, which fits in five base-85 digits because 85^5 is larger.
    for (std::size_t i = 0; i < 4; ++i) value = value * 256 + bytes[at + i];
    char group[5];
    for (int i = 4; i >= 0; --i) {
      group[i] = kAlphabet[value % 85];
      value /= 85;
    }
    text.append(group, 5);
  }
  return text;
}

util::Result<std::string> make_invoke_key() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      return util::Error{std::string("the system's random source failed: ") + std::strerror(errno)};
    }
    // getrandom may return fewer bytes than asked, so the next call fills from where this one
    // stopped.
    filled += static_cast<std::size_t>(got);
  }
  return z85_encode(bytes);
}

}  // namespace shell
