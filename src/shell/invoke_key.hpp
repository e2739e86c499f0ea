#pragma once
// The per-launch key that every page request must carry: 16 bytes from the
// system's random source, encoded as 20 characters (Z85).

#include <span>
#include <string>

#include "util/result.hpp"

namespace shell {

util::Result<std::string> make_invoke_key();
// Z85 of 16 bytes: 20 characters, none of them a quote or a backslash.
std::string z85_encode(std::span<const unsigned char, 16> bytes);

}  // namespace shell
