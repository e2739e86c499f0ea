#pragma once
// The standard's host parser: domains (through IDNA), IP addresses and the
// opaque hosts of non-special URLs.

#include <string>
#include <string_view>

#include "util/url_failure.hpp"

namespace util::url_detail {

// Writes the serialised host into `host` (empty), or names the validation
// error that made it unparseable. The URL keeps `host`: nothing is copied.
UrlFailure parse_host(std::string_view input, bool is_opaque, std::string& host);

// The standard's domain to ASCII (UTS #46, non-transitional, not strict),
// written into `ascii` (empty).
UrlFailure domain_to_ascii(std::string_view domain, std::string& ascii);

}  // namespace util::url_detail
