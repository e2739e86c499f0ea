#pragma once
// URL patterns made from constructor texts, in the narrow form that grants use:
//
//   scheme "://" host [":" port] ["/"]
//
// The scheme is one of ftp, http, https, ws and wss. The host is a literal
// ASCII name ("example.com", "localhost"), or "*." and such a name, where "*"
// matches any run of characters, dots included. Patterns keep the defaults
// that constructor-string parsing gives them: any user name, password, path,
// query and fragment; and without a port, only the scheme's default port. A
// port equal to the default is the same as none. Any other pattern syntax
// (named or regexp groups, modifiers, escapes, user info, queries, fragments,
// other paths, non-ASCII or IP address hosts) is refused at compile time, so
// that no pattern can quietly match other URLs than its text says.

#include <string>
#include <string_view>

#include "util/result.hpp"
#include "util/url.hpp"

namespace util {

class UrlPattern {
 public:
  static Result<UrlPattern> compile(std::string_view constructor_text);

  bool matches(const Url& url) const;

  const std::string& text() const { return text_; }

 private:
  UrlPattern() = default;

  std::string text_;
  std::string scheme_;
  // The literal host, or for "*.name" the suffix ".name" that the host must end with.
  std::string host_;
  bool host_is_suffix_ = false;
  std::string port_;  // "" for the scheme's default port, as Url::port_text() gives it
};

}  // namespace util
