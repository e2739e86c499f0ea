#pragma once
// Trimming by Unicode's White_Space property, for text a person may have
// edited by hand.

#include <string_view>

namespace ume {

// `text` must be valid UTF-8. White space inside the text stays.
std::string_view trim_white_space(std::string_view text);

}  // namespace ume
