/*
 * Converts between Unicode code points and Punycode with the Bootstring parameters below, an
 * initial n of 128 and an initial bias of 72. punycode_encode copies the ASCII code points and
 * adds '-' if there are any. It then handles the rest in ascending order, emitting each delta of
 * insertion states as a variable-length integer. punycode_decode reverses this and inserts each
 * code point at its decoded position. Both call adapt after every code point, so their bias stays
 * in step.
 */
#include "util/url_punycode.hpp"

#include <cstdint>

namespace util::url_detail {
namespace {

constexpr std::uint32_t base = 36, t_min = 1, t_max = 26, skew = 38, damp = 700;
constexpr std::uint32_t max_int = 0x7FFFFFFF;

int digit_value(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= '0' && c <= '9') return c - '0' + 26;
  return -1;
}

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / damp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((base - t_min) * t_max) / 2) {
    delta /= base - t_min;
    k += base;
  }
  return k + (base - t_min + 1) * delta / (delta + skew);
}

char encode_digit(std::uint32_t digit) {
  // 0 to 25 map to 'a' to 'z' and 26 to 35 map to '0' to '9', the inverse of digit_value.
  return static_cast<char>(digit < 26 ? 'a' + digit : '0' + digit - 26);
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  // Clamps k - bias to [1, 26]; with bias 72, k 36 gives 1 and k 108 gives 26.
  return k <= bias ? t_min : k >= bias + t_max ? t_max : k - bias;
}

// Appends `q` as a generalised variable-length integer.
void append_integer(std::string& out, std::uint32_t q, std::uint32_t bias) {
  for (std::uint32_t k = base;; k += base) {
    const std::uint32_t t = threshold(k, bias);
    if (q < t) break;
    // For q 5 with bias 72: k 36 gives t 1 and the digit 1 + 4 % 35 = 5 ('f'), and q becomes 0; at
    // k 72, 0 < 1 ends the loop with 'a', giving "fa".
    out += encode_digit(t + (q - t) % (base - t));
    q = (q - t) / (base - t);
  }
  out += encode_digit(q);
}

// Keeps every delta below 2^28, far from overflow.
constexpr std::size_t max_code_points = 200;

}  // namespace

std::optional<std::string> punycode_encode(std::u32string_view code_points) {
  if (code_points.size() > max_code_points) return std::nullopt;
  std::string out;
  for (char32_t c : code_points) {
    if (c < 0x80) out += static_cast<char>(c);
  }
  const auto basic = static_cast<std::uint32_t>(out.size());
  if (basic > 0) out += '-';
  std::uint32_t n = 128, delta = 0, bias = 72;
  for (std::uint32_t handled = basic; handled < code_points.size(); ++delta, ++n) {
    std::uint32_t next = max_int;
    for (char32_t c : code_points) {
      if (c >= n && c < next) next = c;
    }
    // Raising n to next passes handled + 1 insertion positions for each code point value skipped.
    delta += (next - n) * (handled + 1);
    n = next;
    for (char32_t c : code_points) {
      if (c < n) ++delta;
      if (c != n) continue;
      append_integer(out, delta, bias);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
  }
  return out;
}

std::optional<std::u32string> punycode_decode(std::string_view encoded) {
  std::u32string output;
  const std::size_t delimiter = encoded.rfind('-');
  std::size_t in = 0;
  if (delimiter != std::string_view::npos && delimiter > 0) {
    for (char c : encoded.substr(0, delimiter)) output += static_cast<char32_t>(c);
    in = delimiter + 1;
  }
  std::uint32_t n = 128, i = 0, bias = 72;
  while (in < encoded.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = base;; k += base) {
      if (in >= encoded.size()) return std::nullopt;
      const int digit = digit_value(encoded[in++]);
      // Refuses a digit that would push i past max_int, testing before the addition.
      if (digit < 0 || static_cast<std::uint32_t>(digit) > (max_int - i) / w) return std::nullopt;
      i += digit * w;
      const std::uint32_t t = k <= bias ? t_min : k >= bias + t_max ? t_max : k - bias;
      if (static_cast<std::uint32_t>(digit) < t) break;
      if (w > max_int / (base - t)) return std::nullopt;
      w *= base - t;
    }
    const auto points = static_cast<std::uint32_t>(output.size() + 1);
    bias = adapt(i - old_i, points, old_i == 0);
    if (i / points > max_int - n) return std::nullopt;
    // i splits into a code point increment (i / points) and an insertion position (i % points).
    n += i / points;
    i %= points;
    // Rejects decoded values that are ASCII, beyond Unicode or surrogates.
    if (n < 0x80 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    output.insert(output.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return output;
}

}  // namespace util::url_detail
