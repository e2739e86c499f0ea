#include "util/url_host.hpp"

#include "util/url_encoding.hpp"
#include "util/url_ip.hpp"

namespace util::url_detail {
namespace {

constexpr std::string_view forbidden_host_bytes{"\0\t\n\r #/:<>?@[\\]^|", 17};

bool is_forbidden_domain_byte(unsigned char byte) {
  return byte <= 0x1F || byte == '%' || byte == 0x7F ||
         forbidden_host_bytes.find(static_cast<char>(byte)) != std::string_view::npos;
}

Result<std::string> parse_opaque_host(std::string_view input) {
  if (input.find_first_of(forbidden_host_bytes) != std::string_view::npos) {
    return Error{"invalid host: forbidden code point"};
  }
  std::string host;
  host.reserve(input.size());
  append_percent_encoded(host, input, EncodeSet::c0_control);
  return host;
}

}  // namespace

Result<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return Error{"invalid host: unclosed IPv6 address"};
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (is_opaque) return parse_opaque_host(input);
  const std::string decoded = percent_decode(input);
  Result<std::string> ascii = domain_to_ascii(decoded);
  if (!ascii) return ascii;
  for (char c : *ascii) {
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) {
      return Error{"invalid host: forbidden code point"};
    }
  }
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace util::url_detail
