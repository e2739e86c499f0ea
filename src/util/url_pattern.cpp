#include "util/url_pattern.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace util {
namespace {

// A special scheme that has a host and a default port.
struct SchemeDefault {
  std::string scheme;
  std::uint16_t port;
};

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Only lower case a to f count, which is enough because read_host lowers the host before
// ends_in_number sees it.
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }
bool is_name_start(char c) { return is_alpha(c) || c == '_' || c == '$'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

bool all_of(std::string_view text, bool (*test)(char)) {
  return std::all_of(text.begin(), text.end(), test);
}

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Names the first piece of pattern syntax that the supported form never contains.
std::optional<std::string> unsupported_syntax(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case ':': {
        // ":3000" is a port; a ':' that starts a name opens a named group.
        if (i + 1 == text.size() || !is_name_start(text[i + 1])) break;
        // The name runs from the ':' over every following name character, so ":id/x" is reported
        // as ":id".
        const auto end = std::find_if_not(text.begin() + i + 1, text.end(), is_name_char);
        return "the named group " + quoted(text.substr(i, end - text.begin() - i));
      }
      case '(':
      case ')':
        return "a regexp group";
      case '{':
      case '}':
        return "a group in braces";
      case '+':
        return "the modifier \"+\"";
      case '?':
        return "a query or the modifier \"?\"";
      case '\\':
        return "an escape \"\\\"";
      case '@':
        return "user info (\"@\")";
      case '#':
        return "a fragment (\"#\")";
      case '[':
      case ']':
        return "an IPv6 address host";
      default:
        // Every byte of a multi-byte UTF-8 sequence is 0x80 or above, so any non-ASCII text is
        // refused here.
        if (static_cast<unsigned char>(c) >= 0x80) return "a non-ASCII character";
        // Besides letters and digits, only '.', '/', '-', '*' and a ':' that starts no name get
        // through, so "a_b.com" is refused at '_'.
        if (!is_alpha(c) && !is_digit(c) &&
            std::string_view("./-*").find(c) == std::string_view::npos) {
          return "the character " + quoted(std::string(1, c));
        }
    }
  }
  return std::nullopt;
}

// The URL parser reads such a host as an IPv4 address and rewrites it, so a
// literal comparison could never be trusted.
bool ends_in_number(std::string_view host) {
  // One trailing dot is dropped first, so "10.0.0.1." is judged by its "1".
  if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
  // With no dot, rfind gives npos and npos + 1 wraps to 0, so the whole host is the last label:
  // "localhost" gives false and "1234" gives true.
  const std::string_view last = host.substr(host.rfind('.') + 1);
  if (!last.empty() && all_of(last, is_digit)) return true;
  // A "0x" label with only hex digits also counts, e.g. "0x7f"; so does "0x" alone, because its
  // remainder is empty.
  return last.substr(0, 2) == "0x" && all_of(last.substr(2), is_hex_digit);
}

Result<SchemeDefault> read_scheme(std::string_view text) {
  if (text.find('*') != std::string_view::npos) {
    return Error{"a wildcard in the scheme is not supported"};
  }
  // Lowered so "HTTP" and "http" compile alike; Url::default_port then decides which schemes pass
  // and supplies the port that read_port compares against.
  std::string scheme = lower_ascii(text);
  const std::optional<std::uint16_t> port = Url::default_port(scheme);
  if (!port) {
    return Error{"the scheme " + quoted(text) +
                 " is not supported (only ftp, http, https, ws and wss)"};
  }
  return SchemeDefault{std::move(scheme), *port};
}

struct HostMatch {
  std::string host;
  bool is_suffix;
};

Result<HostMatch> read_host(std::string_view text) {
  // Only a leading "*." makes a suffix match; "*example.com" falls through to the '*' check below.
  const bool is_suffix = text.starts_with("*.");
  const std::string_view name = is_suffix ? text.substr(2) : text;
  if (name.empty()) return Error{is_suffix ? "no host follows \"*.\"" : "the host is empty"};
  if (name.find('*') != std::string_view::npos) {
    return Error{"a \"*\" in the host is supported only as a leading \"*.\""};
  }
  std::string host = lower_ascii(name);
  if (ends_in_number(host)) {
    return Error{"the IP address host " + quoted(name) + " is not supported"};
  }
  // The suffix keeps its dot, so "*.example.com" matches "a.example.com" but neither "example.com"
  // nor "badexample.com".
  return HostMatch{is_suffix ? "." + host : host, is_suffix};
}

// The port as Url::port_text() gives it: empty for the scheme's default.
Result<std::string> read_port(std::string_view digits, std::uint16_t default_port) {
  if (digits.find('*') != std::string_view::npos) {
    return Error{"a wildcard in the port is not supported"};
  }
  if (digits.empty() || !all_of(digits, is_digit)) {
    return Error{"the port " + quoted(digits) + " is not a decimal number"};
  }
  std::uint32_t port = 0;
  for (char c : digits) {
    // Checked after each digit, so a long digit run such as "0000070000" is refused once it passes
    // 65535, before the uint32 can overflow; "08080" gives 8080.
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    if (port > 65535) return Error{"the port " + quoted(digits) + " is out of range"};
  }
  return port == default_port ? std::string() : std::to_string(port);
}

}  // namespace

Result<UrlPattern> UrlPattern::compile(std::string_view constructor_text) {
  const auto refuse = [&](const std::string& fault) {
    return Error{"unsupported URL pattern " + quoted(constructor_text) + ": " + fault};
  };
  // Runs over the whole text first, so the splitting below meets only letters, digits, '.', '/',
  // '-', '*' and ':'.
  if (auto syntax = unsupported_syntax(constructor_text)) {
    return refuse(*syntax + " is not supported");
  }

  const std::size_t scheme_end = constructor_text.find("://");
  if (scheme_end == std::string_view::npos) {
    return refuse("it has no scheme followed by \"://\" (relative patterns are not supported)");
  }
  Result<SchemeDefault> scheme = read_scheme(constructor_text.substr(0, scheme_end));
  if (!scheme) return refuse(scheme.error());

  std::string_view rest = constructor_text.substr(scheme_end + 3);
  // The host ends at the first ':' or '/', or at the end; "*.example.com:8443/" gives the host
  // "*.example.com" and leaves ":8443/".
  const std::size_t host_end = std::min(rest.find_first_of(":/"), rest.size());
  Result<HostMatch> host = read_host(rest.substr(0, host_end));
  if (!host) return refuse(host.error());
  rest.remove_prefix(host_end);

  std::string port;  // no port: the scheme's default
  if (rest.starts_with(':')) {
    const std::size_t port_end = std::min(rest.find('/'), rest.size());
    Result<std::string> explicit_port = read_port(rest.substr(1, port_end - 1), scheme->port);
    if (!explicit_port) return refuse(explicit_port.error());
    port = std::move(explicit_port.value());
    rest.remove_prefix(port_end);
  }

  // Anything left other than a single "/" is a path, such as "/api" or "//".
  if (!rest.empty() && rest != "/") {
    return refuse("the path " + quoted(rest) + " is not supported; only \"/\" is");
  }

  UrlPattern pattern;
  pattern.text_ = std::string(constructor_text);
  pattern.scheme_ = std::move(scheme->scheme);
  pattern.host_ = std::move(host->host);
  pattern.host_is_suffix_ = host->is_suffix;
  pattern.port_ = std::move(port);
  return pattern;
}

// User name, password, path, query and fragment match anything, so only the
// scheme, host and port are compared.
bool UrlPattern::matches(const Url& url) const {
  // The cheap string comparisons come first, and the hostname is fetched only once they pass.
  if (url.scheme() != scheme_ || url.port_text() != port_) return false;
  const std::string hostname = url.hostname();
  return host_is_suffix_ ? std::string_view(hostname).ends_with(host_) : hostname == host_;
}

}  // namespace util
