/*
 * Names each reason a text fails to parse as a URL with a one-byte code, and maps a code to the
 * message shown for it; none is the success value and maps to empty text.
 */
#pragma once
// Why a text is not a URL: the first validation error that made it
// unparseable, named by a code while parsing; its text is made only for the
// parser's answer.

#include <cstdint>
#include <string_view>

namespace util::url_detail {

// With none first it is zero, so a value-initialised UrlFailure means no failure.
enum class UrlFailure : std::uint8_t {
  none,
  missing_scheme,
  missing_host,
  port_not_a_number,
  port_out_of_range,
  forbidden_host_code_point,
  unclosed_ipv6,
  invalid_ipv6,
  ipv4_too_many_parts,
  ipv4_non_numeric_part,
  ipv4_out_of_range,
  invalid_domain_name,
  empty_domain,
  // An alias of empty_domain, the highest enumerator; it adds no code of its own.
  last = empty_domain,
};

// Being constexpr, the message for a constant code can be chosen at compile time.
constexpr std::string_view failure_text(UrlFailure failure) {
  switch (failure) {
    case UrlFailure::none:
      break;
    case UrlFailure::missing_scheme:
      return "invalid URL: missing scheme";
    case UrlFailure::missing_host:
      return "invalid URL: missing host";
    case UrlFailure::port_not_a_number:
      return "invalid URL: port is not a number";
    case UrlFailure::port_out_of_range:
      return "invalid URL: port out of range";
    case UrlFailure::forbidden_host_code_point:
      return "invalid host: forbidden code point";
    case UrlFailure::unclosed_ipv6:
      return "invalid host: unclosed IPv6 address";
    case UrlFailure::invalid_ipv6:
      return "invalid host: invalid IPv6 address";
    case UrlFailure::ipv4_too_many_parts:
      return "invalid host: IPv4 address with too many parts";
    case UrlFailure::ipv4_non_numeric_part:
      return "invalid host: IPv4 address with a non-numeric part";
    case UrlFailure::ipv4_out_of_range:
      return "invalid host: IPv4 address out of range";
    case UrlFailure::invalid_domain_name:
      return "invalid host: not a valid internationalised domain name";
    case UrlFailure::empty_domain:
      return "invalid host: empty domain";
  }
  // Reached only for none or a value outside the enumerators, since every other case returns.
  return "";
}

}  // namespace util::url_detail
