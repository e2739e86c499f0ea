/*
 * Serialises and reads back the parts of a URL record, and turns a failed parse into its error
 * text. set_scheme lower-cases the scheme once and caches its special kind, which port defaults,
 * origin and the file check read instead of the string. href rebuilds the whole URL from the
 * stored parts.
 */
#include "util/url.hpp"

#include <array>
#include <cstddef>

namespace util {

// Tested one literal at a time, which the compiler turns into a few integer
// compares: every scheme the parser reads comes here.
Url::Special Url::special_of(std::string_view scheme) {
  // Compares exactly, so only lower-case names match; set_scheme lowers the scheme before asking.
  if (scheme == "http") return Special::http;
  if (scheme == "https") return Special::https;
  if (scheme == "file") return Special::file;
  if (scheme == "ws") return Special::ws;
  if (scheme == "wss") return Special::wss;
  if (scheme == "ftp") return Special::ftp;
  return Special::none;
}

std::optional<std::uint16_t> Url::default_port(std::string_view scheme) {
  return default_port(special_of(scheme));
}

std::optional<std::uint16_t> Url::default_port(Special special) {
  switch (special) {
    case Special::ftp:
      return 21;
    case Special::http:
    case Special::ws:
      return 80;
    case Special::https:
    case Special::wss:
      return 443;
    case Special::none:
    case Special::file:
      break;
  }
  return std::nullopt;
}

void Url::set_scheme(std::string_view scheme) {
  scheme_.assign(scheme);
  for (char& c : scheme_) {
    // OR-ing with 0x20 lower-cases ASCII letters only; every other byte is left as it is.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  }
  special_ = special_of(scheme_);
}

void Url::copy_scheme(const Url& other) {
  scheme_ = other.scheme_;
  special_ = other.special_;
}

std::optional<std::uint16_t> Url::port_or_default() const {
  return port_ ? port_ : default_port(special_);
}

void Url::append_path(std::string& out) const { out += opaque_path_ ? *opaque_path_ : path_; }

std::string Url::href() const {
  std::string out = protocol();
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) out += ':' + password_;
      out += '@';
    }
    out += host_and_port();
  } else if (!opaque_path_ && path_.starts_with("//")) {
    out += "/.";  // keeps "//" at the path's start from reading as a host
  }
  append_path(out);
  if (query_) out += '?' + *query_;
  if (fragment_) out += '#' + *fragment_;
  return out;
}

std::string Url::origin() const {
  if (scheme_ == "blob") {
    const ParsedUrl inner = parse_url(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (!is_special() || is_file()) return "null";
  return scheme_ + "://" + host_and_port();
}

std::string Url::protocol() const { return scheme_ + ':'; }

std::string Url::host_and_port() const {
  if (!host_) return "";
  if (!port_) return *host_;
  return *host_ + ':' + std::to_string(*port_);
}

std::string Url::hostname() const { return host_.value_or(""); }

std::string Url::port_text() const { return port_ ? std::to_string(*port_) : ""; }

std::string Url::pathname() const {
  std::string out;
  append_path(out);
  return out;
}

std::string Url::search() const { return query_ && !query_->empty() ? '?' + *query_ : ""; }

std::string Url::hash() const { return fragment_ && !fragment_->empty() ? '#' + *fragment_ : ""; }

const std::string& ParsedUrl::error() const {
  using url_detail::UrlFailure;
  constexpr auto count = static_cast<std::size_t>(UrlFailure::last) + 1;
  // The texts are built once, on the first call, one for each failure value from 0 to last, and
  // are indexed by the stored failure. Calling error() on a successful parse makes std::get throw
  // std::bad_variant_access.
  static const std::array<std::string, count> texts = [] {
    std::array<std::string, count> out;
    for (std::size_t i = 0; i < count; ++i) {
      out[i] = url_detail::failure_text(static_cast<UrlFailure>(i));
    }
    return out;
  }();
  return texts[static_cast<std::size_t>(std::get<1>(state_))];
}

ParsedUrl::operator Result<Url>() const& {
  if (ok()) return value();
  return Error{error()};
}

ParsedUrl::operator Result<Url>() && {
  // The rvalue form moves the Url out instead of copying it.
  if (ok()) return std::move(value());
  return Error{error()};
}

}  // namespace util
