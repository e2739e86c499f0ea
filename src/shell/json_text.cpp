#include "shell/json_text.hpp"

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

void write_string(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t run = at;
    at = plain_json_run_end(text, at);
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
}

template <class Number>
void write_integer(std::string& out, Number number) {
  std::array<char, 24> digits;
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

// As the library writes a double: the shortest text that reads back the same.
void write_double(std::string& out, double number) {
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  std::array<char, 64> digits;
  const char* end =
      nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), number);
  out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

void write(std::string& out, const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::string:
      write_string(out, value.get_ref<const std::string&>());
      return;
    case Type::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        write_string(out, key);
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
      write_double(out, value.get<double>());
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
