/*
 * Tests the callback-scheme helpers and sign_in_target. The first table runs each written scheme
 * through normalize_callback_scheme and then checks only the normalized form with
 * is_valid_callback_scheme. The cases show trimming of Unicode white space, lowering of ASCII
 * capitals, removal of trailing slashes and then trailing colons, and rejection of exactly http
 * and https. The second table expects either the re-serialized URL or an error text from
 * sign_in_target, with the URL judged before the scheme.
 */
#include "web_auth/callback_scheme.hpp"

#include <gtest/gtest.h>

#include "web_auth/sign_in_target.hpp"
#include "web_auth/web_auth_errors.hpp"

namespace ume {
namespace {

// written is the raw input, normalized the expected output, and valid the verdict on the
// normalized form.
struct SchemeCase {
  std::string written;
  std::string normalized;
  bool valid;
};

TEST(CallbackScheme, IsNormalizedThenChecked) {
  const SchemeCase cases[] = {
      {"myapp", "myapp", true},
      {"  MyApp://  ", "myapp", true},
      {"\t\u00a0\u3000MyApp:/\u2028", "myapp", true},
      {"myapp://:", "myapp://", false},  // colons go only after the slashes
      {"myapp/:", "myapp/", false},
      {"myapp:::///", "myapp", true},
      {"", "", false},
      {" \t\n ", "", false},
      {"/:/:", "/:/", false},
      {"://", "", false},
      {"1app", "1app", false},
      {"+app", "+app", false},
      {"-app", "-app", false},
      {".app", ".app", false},
      {"my_app", "my_app", false},
      {"my app", "my app", false},
      {"caf\u00e9", "caf\u00e9", false},
      {"\u00c9cole", "\u00c9cole", false},  // only ASCII capitals are lowered
      {"http", "http", false},
      {"HTTPS", "https", false},
      {"hTtP://", "http", false},
      {"https2", "https2", true},
      {"httpx", "httpx", true},
      {"com.example.app+auth-1", "com.example.app+auth-1", true},
      {"a", "a", true},
  };
  for (const SchemeCase& c : cases) {
    const std::string normalized = normalize_callback_scheme(c.written);
    EXPECT_EQ(normalized, c.normalized) << c.written;
    EXPECT_EQ(is_valid_callback_scheme(normalized), c.valid) << c.written;
  }
}

struct TargetCase {
  std::string url;
  std::string scheme;
  std::string expected;  // the URL handed on, or the error text
};

TEST(SignInTarget, ChecksTheAddressFirstAndHandsOnItsParsedForm) {
  // A URL is parsed and re-serialized: the scheme and host are lowered, a default port such as 443
  // is dropped, an empty path becomes "/", and the space and é are percent-encoded. Text with no
  // scheme is an invalid URL. A URL that parses but is not http or https is unsupported, even when
  // it uses the callback scheme itself.
  const TargetCase cases[] = {
      {"https://Accounts.Example.COM", "myapp", "https://accounts.example.com/"},
      {"HTTPS://example.com:443/a b?x=é", "myapp", "https://example.com/a%20b?x=%C3%A9"},
      {"http://example.com:80/sign-in", "MyApp://", "http://example.com/sign-in"},
      {"/sign-in", "myapp", kWebAuthInvalidUrl},
      {"example.com/sign-in", "myapp", kWebAuthInvalidUrl},
      {"https://exa mple.com", "myapp", kWebAuthInvalidUrl},
      {"", "myapp", kWebAuthInvalidUrl},
      {"ftp://example.com/", "myapp", kWebAuthUnsupportedUrlScheme},
      {"javascript:alert(1)", "myapp", kWebAuthUnsupportedUrlScheme},
      {"myapp://done", "myapp", kWebAuthUnsupportedUrlScheme},
      {"https://example.com/", "https", kWebAuthInvalidCallbackScheme},
      {"https://example.com/", "", kWebAuthInvalidCallbackScheme},
      {"/relative", "", kWebAuthInvalidUrl},  // both bad: the address answers
      {"file:///etc/passwd", "1bad", kWebAuthUnsupportedUrlScheme},
  };
  for (const TargetCase& c : cases) {
    const auto target = sign_in_target(c.url, c.scheme);
    // On success the handed-on url is compared, otherwise the error text, so one expected string
    // covers both outcomes.
    EXPECT_EQ(target ? target->url : target.error(), c.expected) << c.url << " " << c.scheme;
  }
  // The callback_scheme field holds the normalized form, not the written one.
  EXPECT_EQ(sign_in_target("https://example.com", " MyApp:// ")->callback_scheme, "myapp");
}

}  // namespace
}  // namespace ume
