#include "util/url.hpp"

#include <array>

namespace util {
namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};

constexpr std::array<SpecialScheme, 6> special_schemes = {
    {{"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};

const SpecialScheme* find_special(std::string_view scheme) {
  for (const SpecialScheme& special : special_schemes) {
    if (special.name == scheme) return &special;
  }
  return nullptr;
}

}  // namespace

std::optional<std::uint16_t> Url::default_port(std::string_view scheme) {
  const SpecialScheme* special = find_special(scheme);
  return special != nullptr ? special->default_port : std::nullopt;
}

void Url::set_scheme(std::string scheme) {
  scheme_ = std::move(scheme);
  special_ = find_special(scheme_) != nullptr;
}

std::optional<std::uint16_t> Url::port_or_default() const {
  return port_ ? port_ : default_port(scheme_);
}

void Url::append_path(std::string& out) const {
  if (opaque_path_) {
    out += *opaque_path_;
    return;
  }
  for (const std::string& segment : path_) {
    out += '/';
    out += segment;
  }
}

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
  } else if (!opaque_path_ && path_.size() > 1 && path_.front().empty()) {
    out += "/.";  // keeps "//" at the path's start from reading as a host
  }
  append_path(out);
  if (query_) out += '?' + *query_;
  if (fragment_) out += '#' + *fragment_;
  return out;
}

std::string Url::origin() const {
  if (scheme_ == "blob") {
    Result<Url> inner = parse_url(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (!is_special() || scheme_ == "file") return "null";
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

}  // namespace util
