/*
 * Turns the page's callback scheme into the form that navigation URL schemes are compared with,
 * and decides whether it is acceptable. Normalising only trims and lowers ASCII; the check does
 * the refusing.
 */
#include "web_auth/callback_scheme.hpp"

#include <algorithm>

#include "util/utf8.hpp"

namespace ume {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_scheme_character(char c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
}

std::string_view without_trailing(std::string_view text, char c) {
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string normalize_callback_scheme(std::string_view text) {
  std::string scheme(
      without_trailing(without_trailing(util::trim_unicode_white_space(text), '/'), ':'));
  std::ranges::transform(scheme, scheme.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return scheme;
}

bool is_valid_callback_scheme(std::string_view scheme) {
  // Any non-ASCII byte fails is_scheme_character, so a scheme with other characters is refused.
  return !scheme.empty() && is_ascii_letter(scheme.front()) &&
         std::ranges::all_of(scheme, is_scheme_character) && scheme != "http" && scheme != "https";
}

}  // namespace ume
