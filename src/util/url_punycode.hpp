#pragma once
// Punycode (RFC 3492): the part of an A-label after "xn--".

#include <optional>
#include <string>
#include <string_view>

namespace util::url_detail {

// The code points encoded by `encoded` (lower case ASCII), or nullopt when it
// is not valid Punycode.
std::optional<std::u32string> punycode_decode(std::string_view encoded);

// The encoding of `code_points` (ASCII kept as it is), or nullopt past 200
// code points, which no real label comes near.
std::optional<std::string> punycode_encode(std::u32string_view code_points);

}  // namespace util::url_detail
