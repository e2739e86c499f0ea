#pragma once
// URLs after the WHATWG URL Standard: parsing (with or without a base URL),
// serialisation, the standard's API getters and the origin.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "util/result.hpp"
#include "util/url_failure.hpp"

namespace util {

class Url {
 public:
  // Written out so that a parse's record is not zero-filled whole before its
  // members are built, which value-initialisation of a defaulted one does.
  Url() noexcept {}

  // The URL record. Safe to read from any thread; a Url is a plain value.
  const std::string& scheme() const { return scheme_; }  // lower case, no ':'
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  // The serialised host (IPv6 in brackets); nullopt when the URL has none.
  const std::optional<std::string>& host() const { return host_; }
  // The explicit port; a port equal to the scheme's default is never kept.
  std::optional<std::uint16_t> port() const { return port_; }
  // The explicit port, or the default port of a special scheme.
  std::optional<std::uint16_t> port_or_default() const;
  bool has_opaque_path() const { return opaque_path_.has_value(); }
  const std::optional<std::string>& query() const { return query_; }        // no '?'
  const std::optional<std::string>& fragment() const { return fragment_; }  // no '#'
  bool is_special() const { return special_ != Special::none; }

  // The standard's API view (what URL.prototype's getters return).
  std::string href() const;           // the serialisation
  std::string origin() const;         // serialised origin, "null" when opaque
  std::string protocol() const;       // scheme + ':'
  std::string host_and_port() const;  // the API's `host`
  std::string hostname() const;
  std::string port_text() const;  // the API's `port`: "" or the digits
  std::string pathname() const;
  std::string search() const;  // "" or '?' + query
  std::string hash() const;    // "" or '#' + fragment

  // The default port of a special scheme ("https": 443); nullopt for others and "file".
  static std::optional<std::uint16_t> default_port(std::string_view scheme);

 private:
  // Which special scheme the URL has, found once: the parser asks at almost
  // every step.
  enum class Special : std::uint8_t { none, ftp, file, http, https, ws, wss };

  static Special special_of(std::string_view scheme);
  static std::optional<std::uint16_t> default_port(Special special);

  void append_path(std::string& out) const;
  void set_scheme(std::string_view scheme);  // lower-cases it
  void copy_scheme(const Url& other);
  bool is_file() const { return special_ == Special::file; }

  friend class UrlParser;
  std::string scheme_;
  Special special_ = Special::none;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  // When the path is a list: its segments, each after a '/' (as serialised),
  // which spares a parse an allocation per URL.
  std::string path_;
  std::optional<std::string> opaque_path_;  // when the path is opaque
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// What parse_url answers: the URL, or the first validation error that made
// the input unparseable. It reads as a Result<Url> and becomes one where one
// is asked for; the error's text is only made when read, since failing is
// common where URLs are merely tried.
class ParsedUrl {
 public:
  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  Url& value() & { return std::get<0>(state_); }
  const Url& value() const& { return std::get<0>(state_); }
  Url&& value() && { return std::get<0>(std::move(state_)); }
  Url* operator->() { return &value(); }
  const Url* operator->() const { return &value(); }
  Url& operator*() & { return value(); }
  const Url& operator*() const& { return value(); }

  const std::string& error() const;

  operator Result<Url>() const&;
  operator Result<Url>() &&;

 private:
  friend ParsedUrl parse_url(std::string_view input, const Url* base);
  ParsedUrl() = default;

  std::variant<Url, url_detail::UrlFailure> state_;
};

// The basic URL parser without state override.
ParsedUrl parse_url(std::string_view input, const Url* base = nullptr);

}  // namespace util
