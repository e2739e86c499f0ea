#pragma once
// Byte-level text helpers of the URL parser: percent-encoding after the
// standard's encode sets, percent-decoding and UTF-8 repair.

#include <array>
#include <string>
#include <string_view>

namespace util::url_detail {

// A yes or no for every byte.
using ByteTable = std::array<bool, 256>;

enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

// Whether the byte is percent-encoded in the set (every non-ASCII byte is).
bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends the bytes of `text`, percent-encoding those in the set.
void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set);

// The same up to the first byte that `ends` marks; answers how many bytes of
// `text` were read. A path segment is found and encoded in one pass.
std::size_t append_percent_encoded_until(std::string& out, std::string_view text, EncodeSet set,
                                         const ByteTable& ends);

std::string percent_decode(std::string_view text);

// UTF-8 decoding replaces each ill-formed sequence with U+FFFD; callers test
// `is_valid_utf8` first so that well-formed input is never copied.
bool is_valid_utf8(std::string_view text);
std::string replace_invalid_utf8(std::string_view text);

// How many bytes `text` starts with that are ASCII from 0x0E up: text that is
// valid UTF-8 and holds no tab or newline (most URLs are so whole), read
// eight bytes at a time.
std::size_t plain_ascii_length(std::string_view text);

}  // namespace util::url_detail
