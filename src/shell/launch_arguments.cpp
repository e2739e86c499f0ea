/*
 * Keeps the arguments that are whole UTF-8 and reports each dropped one through refuse as a quoted
 * line; the first argument is kept unchecked.
 */
#include "shell/launch_arguments.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "util/utf8_sequence.hpp"

namespace shell {

namespace {

bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = util::utf8_sequence_length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string escaped_byte(unsigned char byte) {
  char escape[5];
  // Five bytes hold "\xAB" plus the terminator; 0xC3 prints as "\xC3".
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  return escape;
}

// The argument in quotes on one line: ill-formed bytes, control characters,
// the quote and the backslash written as escapes.
std::string quoted(std::string_view argument) {
  std::string out = "\"";
  for (std::size_t at = 0; at < argument.size();) {
    const std::size_t length = util::utf8_sequence_length(argument, at);
    const auto byte = static_cast<unsigned char>(argument[at]);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (length == 0 || byte < 0x20 || byte == 0x7F) {
      out += escaped_byte(byte);
    } else {
      out.append(argument.substr(at, length));
    }
    // An ill-formed byte has length 0, so it steps one byte and the next is checked anew: "a\xC3"
    // becomes "a\xC3" escaped inside quotes.
    at += std::max<std::size_t>(length, 1);
  }
  return out + '"';
}

}  // namespace

std::vector<std::string> text_arguments(std::vector<std::string> arguments,
                                        const std::function<void(const std::string&)>& refuse) {
  // Nothing to keep or refuse, not even a program name.
  if (arguments.empty()) return arguments;
  std::vector<std::string> kept{std::move(arguments.front())};
  for (auto argument = arguments.begin() + 1; argument != arguments.end(); ++argument) {
    if (is_utf8(*argument)) {
      kept.push_back(std::move(*argument));
    } else {
      refuse("ignored an argument that is not UTF-8 text: " + quoted(*argument));
    }
  }
  return kept;
}

}  // namespace shell
