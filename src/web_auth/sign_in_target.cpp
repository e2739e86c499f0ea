/*
 * Checks the two arguments in a fixed order, so the page hears about the first that fails: whether
 * the URL parses, its scheme, then the callback scheme.
 */
#include "web_auth/sign_in_target.hpp"

#include "util/url.hpp"
#include "web_auth/callback_scheme.hpp"
#include "web_auth/web_auth_errors.hpp"

namespace ume {

util::Result<SignInTarget> sign_in_target(const std::string& url,
                                          std::string_view callback_scheme) {
  const auto parsed = util::parse_url(url);
  if (!parsed) return util::Error{kWebAuthInvalidUrl};
  if (parsed->scheme() != "http" && parsed->scheme() != "https") {
    return util::Error{kWebAuthUnsupportedUrlScheme};
  }
  std::string scheme = normalize_callback_scheme(callback_scheme);
  if (!is_valid_callback_scheme(scheme)) return util::Error{kWebAuthInvalidCallbackScheme};
  // The stored URL is the parser's href, which is what the sign-in window loads.
  return SignInTarget{parsed->href(), std::move(scheme)};
}

}  // namespace ume
