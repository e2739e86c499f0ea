#pragma once
// IP address hosts of URLs: the standard's IPv4 and IPv6 parsers, the
// ends-in-a-number checker and the serialisers.

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace util::url_detail {

// Whether a domain's last label makes it an IPv4 address (or a failure).
bool ends_in_a_number(std::string_view domain);

// The serialised address ("a.b.c.d"), or the reason it is not one.
Result<std::string> parse_ipv4(std::string_view input);

// The serialised address in brackets; `input` is what stood between them.
Result<std::string> parse_ipv6(std::string_view input);

}  // namespace util::url_detail
