#pragma once
// IP address hosts of URLs: the standard's IPv4 and IPv6 parsers, the
// ends-in-a-number checker and the serialisers.

#include <string>
#include <string_view>

#include "util/url_failure.hpp"

namespace util::url_detail {

// Whether a domain's last label makes it an IPv4 address (or a failure).
bool ends_in_a_number(std::string_view domain);

// Writes the serialised address ("a.b.c.d") into `host`, or names the reason
// it is not one. `input` may be a view of `host`.
UrlFailure parse_ipv4(std::string_view input, std::string& host);

// Writes the serialised address in brackets into `host`; `input` is what
// stood between them.
UrlFailure parse_ipv6(std::string_view input, std::string& host);

}  // namespace util::url_detail
