#pragma once
// Punycode (RFC 3492) decoding of the part of an A-label after "xn--".

#include <optional>
#include <string>
#include <string_view>

namespace util::url_detail {

// The code points encoded by `encoded` (lower case ASCII), or nullopt when it
// is not valid Punycode.
std::optional<std::u32string> punycode_decode(std::string_view encoded);

}  // namespace util::url_detail
