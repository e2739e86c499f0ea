#include "shell/json_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "shell/json_string_bytes.hpp"
#include "util/utf8_sequence.hpp"

namespace shell {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

void write_escaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default: {
      constexpr std::string_view kHex = "0123456789abcdef";
      const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      out.append(escape, sizeof escape);
    }
  }
}

}  // namespace

bool append_json_string(std::string& out, std::string_view text, std::size_t limit) {
  if (out.size() > limit) return false;
  // Room for the text as it stands, but never past the limit.
  out.reserve(out.size() + std::min(text.size(), limit - out.size()) + 2);
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    if (out.size() > limit) return false;
    // A run is sought no further than one byte past the room left.
    const std::size_t room = limit - out.size();
    const std::size_t run = at;
    const std::size_t scan_end = text.size() - at > room ? at + room + 1 : text.size();
    at = plain_json_run_end(text.substr(0, scan_end), at);
    if (at - run > room) return false;
    out.append(text, run, at - run);
    if (at == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      write_escaped(out, byte);
      ++at;
      continue;
    }
    std::size_t subpart = 0;
    const std::size_t length = util::utf8_sequence_length(text, at, &subpart);
    if (length > 0) {
      out.append(text, at, length);
      at += length;
    } else {
      out += kReplacement;
      at += subpart;
    }
  }
  out += '"';
  return out.size() <= limit;
}

namespace {

// Most stored reals have a few decimals at most (prices, scores, ratios):
// such a number is written from the integer of its digits, which is what the
// library's shortest text comes to, without its general search. Others are
// left to it: false.
bool append_short_decimal(std::string& out, double number) {
  constexpr int kMostDecimals = 3;
  // Below 2^49 the digits' last place is at least sixteen times the
  // number's spacing there: no other text of as many digits reads back the same.
  constexpr double kMostScaled = 562949953421312.0;
  const double magnitude = std::fabs(number);
  // Below 1e-3 the library writes most numbers in exponent form.
  if (!(magnitude >= 1e-3)) return false;
  double scale = 1;
  for (int decimals = 0; decimals <= kMostDecimals; ++decimals, scale *= 10) {
    const double scaled = magnitude * scale;
    if (scaled >= kMostScaled) return false;
    if (scaled != std::trunc(scaled) || scaled / scale != magnitude) continue;
    const auto digits_value = static_cast<std::uint64_t>(scaled);
    // A last digit 0 would be one the shortest text does not have.
    if (decimals > 0 && digits_value % 10 == 0) return false;
    std::array<char, 24> digits;
    const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), digits_value).ptr;
    const auto length = static_cast<std::size_t>(end - digits.data());
    if (number < 0) out += '-';
    if (decimals == 0) {
      out.append(digits.data(), length);
      out += ".0";
    } else if (length > static_cast<std::size_t>(decimals)) {
      out.append(digits.data(), length - decimals);
      out += '.';
      out.append(digits.data() + length - decimals, decimals);
    } else {
      out += "0.";
      out.append(decimals - length, '0');
      out.append(digits.data(), length);
    }
    return true;
  }
  return false;
}

}  // namespace

// As the library writes a double: the shortest text that reads back the same.
void append_json_double(std::string& out, double number) {
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  if (append_short_decimal(out, number)) return;
  std::array<char, 64> digits;
  const char* end =
      nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), number);
  out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

namespace {

template <class Number>
void write_integer(std::string& out, Number number) {
  std::array<char, 24> digits;
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

void write(std::string& out, const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::string:
      append_json_string(out, value.get_ref<const std::string&>());
      return;
    case Type::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, key);
        out += ':';
        write(out, member);
      }
      out += '}';
      return;
    }
    case Type::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        write(out, element);
      }
      out += ']';
      return;
    }
    case Type::number_integer:
      write_integer(out, value.get<std::int64_t>());
      return;
    case Type::number_unsigned:
      write_integer(out, value.get<std::uint64_t>());
      return;
    case Type::number_float:
      append_json_double(out, value.get<double>());
      return;
    case Type::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Type::null:
      out += "null";
      return;
    default:  // what no answer holds (binary data)
      out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

}  // namespace

std::string json_text(const nlohmann::json& value) {
  std::string out;
  write(out, value);
  return out;
}

}  // namespace shell
