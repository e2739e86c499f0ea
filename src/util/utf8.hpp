#pragma once
// Texts as Unicode scalar values rather than bytes. An ill-formed byte
// sequence counts as one character and is never white space.

#include <cstddef>
#include <string_view>

namespace util {

// The first `count` characters of `text` (all of it when it has no more).
std::string_view utf8_prefix(std::string_view text, std::size_t count);

// `text` without Unicode white space (the White_Space property) at either end.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace util
