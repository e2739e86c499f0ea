#pragma once
// The standard's host parser: domains (through IDNA), IP addresses and the
// opaque hosts of non-special URLs.

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace util::url_detail {

// The serialised host, or the validation error that made it unparseable.
Result<std::string> parse_host(std::string_view input, bool is_opaque);

// The standard's domain to ASCII (UTS #46, non-transitional, not strict).
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace util::url_detail
