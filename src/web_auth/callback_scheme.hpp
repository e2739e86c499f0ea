#pragma once
// The URL scheme on which a web sign-in ends, as the page names it. Pure.

#include <string>
#include <string_view>

namespace ume {

// In this order: Unicode white space removed at both ends, then every
// trailing "/", then every trailing ":", then ASCII capitals lowered (other
// characters stay as they are).
std::string normalize_callback_scheme(std::string_view text);

// Not empty, an ASCII letter first, then only ASCII letters, digits, "+",
// "-" and "."; neither "http" nor "https", which any page can reach.
bool is_valid_callback_scheme(std::string_view scheme);

}  // namespace ume
