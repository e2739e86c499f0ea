/*
 * Turns host text into a serialised host: bracketed text is parsed as IPv6, opaque hosts are
 * checked for forbidden bytes and C0-encoded, and others are percent-decoded, mapped to ASCII,
 * checked against a wider table and reparsed as IPv4 when they end in a number.
 */
#include "util/url_host.hpp"

#include <algorithm>
#include <array>

#include "util/url_encoding.hpp"
#include "util/url_ip.hpp"

namespace util::url_detail {
namespace {

// The explicit length keeps the leading NUL, where a view of the bare literal would stop.
constexpr std::string_view forbidden_host_bytes{"\0\t\n\r #/:<>?@[\\]^|", 17};

constexpr ByteTable forbidden_host_table = [] {
  ByteTable table{};
  for (char c : forbidden_host_bytes) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// Domains also forbid every C0 control, '%' and DEL.
constexpr ByteTable forbidden_domain_table = [] {
  ByteTable table = forbidden_host_table;
  for (int byte = 0; byte <= 0x1F; ++byte) table[byte] = true;
  table['%'] = table[0x7F] = true;
  return table;
}();

bool contains_any(std::string_view text, const ByteTable& table) {
  return std::any_of(text.begin(), text.end(),
                     [&](char c) { return table[static_cast<unsigned char>(c)]; });
}

UrlFailure parse_opaque_host(std::string_view input, std::string& host) {
  if (contains_any(input, forbidden_host_table)) return UrlFailure::forbidden_host_code_point;
  host.reserve(input.size());
  append_percent_encoded(host, input, EncodeSet::c0_control);
  return UrlFailure::none;
}

}  // namespace

UrlFailure parse_host(std::string_view input, bool is_opaque, std::string& host) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return UrlFailure::unclosed_ipv6;
    return parse_ipv6(input.substr(1, input.size() - 2), host);
  }
  if (is_opaque) return parse_opaque_host(input, host);
  std::string decoded;
  // `decoded` must outlive `input`, which then views it.
  if (input.find('%') != std::string_view::npos) {
    decoded = percent_decode(input);
    input = decoded;
  }
  if (const UrlFailure failure = domain_to_ascii(input, host); failure != UrlFailure::none) {
    return failure;
  }
  if (contains_any(host, forbidden_domain_table)) return UrlFailure::forbidden_host_code_point;
  if (ends_in_a_number(host)) return parse_ipv4(host, host);
  return UrlFailure::none;
}

}  // namespace util::url_detail
