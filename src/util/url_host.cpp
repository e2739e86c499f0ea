#include "util/url_host.hpp"

#include <algorithm>
#include <array>

#include "util/url_encoding.hpp"
#include "util/url_ip.hpp"

namespace util::url_detail {
namespace {

using ByteTable = std::array<bool, 256>;

constexpr std::string_view forbidden_host_bytes{"\0\t\n\r #/:<>?@[\\]^|", 17};

constexpr ByteTable forbidden_host_table = [] {
  ByteTable table{};
  for (char c : forbidden_host_bytes) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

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

Result<std::string> parse_opaque_host(std::string_view input) {
  if (contains_any(input, forbidden_host_table)) {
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
    if (input.back() != ']' || input.size() < 2)
      return Error{"invalid host: unclosed IPv6 address"};
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (is_opaque) return parse_opaque_host(input);
  const bool has_percent = input.find('%') != std::string_view::npos;
  Result<std::string> ascii = domain_to_ascii(has_percent ? percent_decode(input) : input);
  if (!ascii) return ascii;
  if (contains_any(*ascii, forbidden_domain_table)) {
    return Error{"invalid host: forbidden code point"};
  }
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace util::url_detail
