/*
 * Parses IP address hosts and writes their serialised forms. parse_ipv4 reads up to four dotted
 * parts, each in decimal, octal (leading '0') or hex (leading '0x'), and packs them into 32 bits.
 * parse_ipv6 fills eight 16-bit pieces, moves those after a '::' to the end and serialises with
 * the first longest zero run compressed. ends_in_a_number decides whether a domain is handed to
 * parse_ipv4.
 */
#include "util/url_ip.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace util::url_detail {
namespace {

// Past 2^32, the largest limit parse_ipv4 allows, so a saturated value still fails, and value *
// radix stays far below 2^64.
constexpr std::uint64_t too_big = std::uint64_t{1} << 40;

bool is_digit_in_radix(char c, int radix) {
  if (radix == 16) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  return c >= '0' && c < '0' + radix;
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// The IPv4 number parser; values past 2^40 saturate since all are failures.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  // Example: "0x" alone leaves an empty part and yields 0; "08" reads as octal and fails on '8'; a
  // lone "0" stays decimal.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : part) {
    if (!is_digit_in_radix(c, radix)) return std::nullopt;
    value = std::min(value * radix + digit_value(c), too_big);
  }
  return value;
}

std::string serialise_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out += '.';
  }
  return out;
}

using Ipv6 = std::array<std::uint16_t, 8>;

// The first longest run of two or more zero pieces: {start, length}.
std::pair<int, int> longest_zero_run(const Ipv6& address) {
  // Length 1 as the starting best lets only runs of two or more win, and the strict > keeps the
  // first of equal runs; {-1, 1} means none.
  std::pair<int, int> best{-1, 1};
  for (int i = 0; i < 8;) {
    int end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > best.second) best = {i, end - i};
    i = end == i ? i + 1 : end;
  }
  return best;
}

std::string serialise_ipv6(const Ipv6& address) {
  static constexpr char digits[] = "0123456789abcdef";
  const auto [compress, length] = longest_zero_run(address);
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == compress) {
      // Only a leading run needs both colons, since otherwise the piece before it has already
      // appended its ':'. Example: 1:0:0:2:0:0:0:3 gives "[1:0:0:2::3]".
      out += i == 0 ? "::" : ":";
      i += length - 1;
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (address[i] >> shift) & 0xF;
      if (digit == 0 && leading && shift > 0) continue;
      leading = false;
      out += digits[digit];
    }
    if (i < 7) out += ':';
  }
  out += ']';
  return out;
}

// Reads the dotted IPv4 tail of an IPv6 address into two pieces.
bool parse_embedded_ipv4(std::string_view text, std::size_t& at, Ipv6& address, int& piece) {
  // The four numbers fill two pieces, so they must start at piece 6 or earlier.
  if (piece > 6) return false;
  int numbers_seen = 0;
  while (at < text.size()) {
    if (numbers_seen > 0) {
      if (text[at] != '.' || numbers_seen >= 4) return false;
      ++at;
    }
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
    int value = -1;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      const int digit = text[at] - '0';
      // A further digit after a leading 0 fails, so "01" is rejected.
      if (value == 0) return false;
      value = value < 0 ? digit : value * 10 + digit;
      if (value > 255) return false;
      ++at;
    }
    // Each number shifts the piece left by a byte: "1.2" gives piece 0x0102.
    address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + value);
    ++numbers_seen;
    if (numbers_seen == 2 || numbers_seen == 4) ++piece;
  }
  return numbers_seen == 4;
}

std::optional<Ipv6> parse_ipv6_address(std::string_view text) {
  Ipv6 address{};
  int piece = 0;
  std::optional<int> compress;
  std::size_t at = 0;
  const auto at_char = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
  // A leading ':' must be a "::"; it counts as piece 0 and compress is set to 1.
  if (at_char(0) == ':') {
    if (at_char(1) != ':') return std::nullopt;
    at = 2;
    compress = ++piece;
  }
  while (at < text.size()) {
    if (piece == 8) return std::nullopt;
    // A ':' met here is the second of a "::", since the ':' after each hex piece is consumed
    // below.
    if (text[at] == ':') {
      if (compress) return std::nullopt;
      ++at;
      compress = ++piece;
      continue;
    }
    int value = 0, length = 0;
    while (length < 4 && at < text.size() && is_digit_in_radix(text[at], 16)) {
      value = value * 16 + digit_value(text[at]);
      ++at;
      ++length;
    }
    if (at_char(at) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read begin the dotted tail, so the position steps back to read them again
      // as decimal.
      at -= length;
      if (!parse_embedded_ipv4(text, at, address, piece)) return std::nullopt;
      break;
    }
    if (at_char(at) == ':') {
      // A single trailing ':' fails; "1::" still passes, as its second ':' is read as the
      // compression.
      if (++at == text.size()) return std::nullopt;
    } else if (at < text.size()) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces after the compression to the end, last first. Example "1::2": the pieces 1
    // and 2 sit at 0 and 2, compress is 2, piece is 3, and one swap moves the 2 to index 7.
    for (int swaps = piece - *compress, i = 7; i != 0 && swaps > 0; --i, --swaps) {
      std::swap(address[i], address[*compress + swaps - 1]);
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
  if (domain.size() > 1 && domain.back() == '.') domain.remove_suffix(1);
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty()) return false;
  if (std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return true;
  }
  // A last label such as "0x1f" also counts, so "a.0x1f" goes to parse_ipv4 and fails there as a
  // non-numeric part.
  return parse_ipv4_number(last).has_value();
}

UrlFailure parse_ipv4(std::string_view input, std::string& host) {
  // Its parts split on '.', without a single trailing empty one.
  if (input.ends_with('.')) input.remove_suffix(1);
  const auto part_count = static_cast<std::size_t>(std::count(input.begin(), input.end(), '.')) + 1;
  if (part_count > 4) return UrlFailure::ipv4_too_many_parts;
  std::uint64_t address = 0;
  for (std::size_t i = 0, start = 0; i < part_count; ++i) {
    const std::size_t dot = std::min(input.find('.', start), input.size());
    const std::optional<std::uint64_t> number = parse_ipv4_number(input.substr(start, dot - start));
    if (!number) return UrlFailure::ipv4_non_numeric_part;
    const bool last = i + 1 == part_count;
    // The last part may fill every byte the others left: with three parts it must be below 2^16,
    // so "1.2.3" packs to 1.2.0.3.
    const std::uint64_t limit = last ? std::uint64_t{1} << (8 * (5 - part_count)) : 256;
    if (*number >= limit) return UrlFailure::ipv4_out_of_range;
    address += last ? *number : *number << (8 * (3 - i));
    start = dot + 1;
  }
  host = serialise_ipv4(static_cast<std::uint32_t>(address));
  return UrlFailure::none;
}

UrlFailure parse_ipv6(std::string_view input, std::string& host) {
  const std::optional<Ipv6> address = parse_ipv6_address(input);
  if (!address) return UrlFailure::invalid_ipv6;
  host = serialise_ipv6(*address);
  return UrlFailure::none;
}

}  // namespace util::url_detail
