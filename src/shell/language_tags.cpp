/*
 * Turns each locale name into a tag with tag_of and keeps the first occurrence of each tag, in
 * input order.
 */
#include "shell/language_tags.hpp"

#include <algorithm>
#include <optional>

namespace shell {

namespace {

bool is_tag_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// "language[_territory][.codeset][@modifier]" -> "language[-territory]".
std::optional<std::string> tag_of(const std::string& locale) {
  // "de_DE.UTF-8@euro" is cut to "de_DE" and becomes "de-DE"; a name starting with '.' or '@'
  // leaves an empty tag and is dropped.
  std::string tag = locale.substr(0, locale.find_first_of(".@"));
  if (tag.empty() || tag == "C" || tag == "POSIX") return std::nullopt;
  std::replace(tag.begin(), tag.end(), '_', '-');
  // Any other character, such as a space, drops the whole name.
  if (!std::all_of(tag.begin(), tag.end(), is_tag_character)) return std::nullopt;
  return tag;
}

}  // namespace

std::vector<std::string> language_tags(const std::vector<std::string>& locale_names) {
  std::vector<std::string> tags;
  for (const std::string& locale : locale_names) {
    const auto tag = tag_of(locale);
    if (tag && std::find(tags.begin(), tags.end(), *tag) == tags.end()) tags.push_back(*tag);
  }
  return tags;
}

}  // namespace shell
