/*
 * Tests classify_navigation_url, which sorts a parsed URL into InApp, External or Blocked relative
 * to the site host from test_values(). The first test walks a table of every kind of URL, each
 * parsed first with util::parse_url, so the classifier sees the parser's scheme, host, port and
 * path. The rows assume site_host is the host they spell out. The second test checks that nested
 * blob URLs are unwrapped only to a fixed depth.
 */
#include "lib/url_classifier.hpp"

#include <gtest/gtest.h>

#include "test_values.hpp"

namespace ume {
namespace {

using enum NavigationVerdict;

struct Case {
  const char* url;
  NavigationVerdict verdict;
};

TEST(UrlClassifier, JudgesEveryKindOfUrl) {
  // Scheme and host match case-insensitively, but the path does not: /C/x and /SITE/x stay. Only a
  // first path segment that is exactly site or c, followed by a slash, leaves. So /site, /cx,
  // /sites/x and /x/site/y stay. The parser resolves dot segments, including %2e%2e, but leaves
  // %73 and %2F encoded, so those paths stay. A trailing-dot host, a subdomain or a userinfo trick
  // counts as another host. A blob follows its inner URL, except that an inner URL that would
  // leave is Blocked.
  const Case cases[] = {
      // Telephone and mail leave; other dialers are refused.
      {"tel:+15551234", External},
      {"TEL:+15551234", External},
      {"mailto:someone@site.test", External},
      {"MailTo:someone@site.test?subject=hi", External},
      {"sms:+15551234", Blocked},
      {"facetime:+15551234", Blocked},
      // The product site over https on its standard port stays.
      {"https://site.test/", InApp},
      {"https://site.test:443/", InApp},
      {"HTTPS://SITE.TEST/Home", InApp},
      {"https://Site.Test:443/account?next=/site/x#/c/y", InApp},
      {"https://user@site.test/", InApp},
      {"https://site.test/site", InApp},
      {"https://site.test/c", InApp},
      {"https://site.test/cx", InApp},
      {"https://site.test/sites/x", InApp},
      {"https://site.test/C/x", InApp},
      {"https://site.test/SITE/x", InApp},
      {"https://site.test/x/site/y", InApp},
      // Published pages of the product site leave: the path as the URL parser gives it.
      {"https://site.test/site/x", External},
      {"https://site.test/site/", External},
      {"https://site.test/c/x", External},
      {"https://site.test/c/", External},
      {"https://site.test:443/site/x?q=1#f", External},
      {"https://site.test/x/../site/y", External},
      {"https://site.test/%2e%2e/c/x", External},
      {"https://site.test/%73ite/x", InApp},
      {"https://site.test//site/x", InApp},
      {"https://site.test/site%2Fx", InApp},
      {"https://site.test/a/..%2Fc/x", InApp},
      // Any other port, scheme or host of the web leaves.
      {"https://site.test:8443/", External},
      {"https://site.test:8443/site/x", External},
      {"http://site.test/", External},
      {"HTTP://SITE.TEST:443/", External},
      {"https://site.test./", External},
      {"https://sub.site.test/", External},
      {"https://site.test.evil.test/", External},
      {"https://site.test@evil.test/", External},
      {"https://accounts.identity.test/signin", External},
      {"http://localhost:3000/", External},
      // The shell's files over http or https stay, on any port.
      {"http://app.localhost/index.html", InApp},
      {"https://app.localhost:8443/index.html", InApp},
      {"http://APP.localhost:1/", InApp},
      {"http://app.localhost.evil.test/", External},
      // The shell's own files stay; the asset scheme on any other host is refused.
      {"app://localhost/index.html", InApp},
      {"app://localhost/", InApp},
      {"APP://localhost/start-screen-words.js?v=1#x", InApp},
      {"app://LOCALHOST/index.html", Blocked},
      {"app://localhost./index.html", Blocked},
      {"app://app.localhost/index.html", Blocked},
      {"app:/index.html", Blocked},
      {"app:index.html", Blocked},
      // Only the bare blank page stays.
      {"about:blank", InApp},
      {"ABOUT:blank", InApp},
      {"about:blank#x", Blocked},
      {"about:blank?", Blocked},
      {"about:blank?x", Blocked},
      {"about:BLANK", Blocked},
      {"about:srcdoc", Blocked},
      // A blob goes where its inner URL goes, but never out.
      {"blob:https://site.test/5e1c0b6a", InApp},
      {"BLOB:HTTPS://SITE.TEST/5e1c0b6a", InApp},
      {"blob:app://localhost/5e1c0b6a", InApp},
      {"blob:https://site.test/site/5e1c0b6a", Blocked},
      {"blob:https://site.test:8443/5e1c0b6a", Blocked},
      {"blob:https://other.test/5e1c0b6a", Blocked},
      {"blob:mailto:someone@site.test", Blocked},
      {"blob:app://other/5e1c0b6a", Blocked},
      {"blob:data:text/html,x", Blocked},
      {"blob:null/5e1c0b6a", Blocked},
      {"blob://site.test/5e1c0b6a", Blocked},
      {"blob:blob:https://site.test/5e1c0b6a", InApp},
      {"blob:blob:https://other.test/5e1c0b6a", Blocked},
      {"blob:blob:null/5e1c0b6a", Blocked},
      // Everything else is refused.
      {"data:text/html,<p>x</p>", Blocked},
      {"file:///etc/passwd", Blocked},
      {"FILE://localhost/etc/passwd", Blocked},
      {"javascript:alert(1)", Blocked},
      {"JavaScript:alert(1)", Blocked},
      {"ws://site.test/", Blocked},
      {"wss://site.test/", Blocked},
      {"ftp://site.test/", Blocked},
      {"view-source:https://site.test/", Blocked},
      {"ume://open", Blocked},
  };
  const std::string_view site_host = testing::test_values().site_host;
  for (const Case& c : cases) {
    // Each failure is labelled with the URL that caused it.
    SCOPED_TRACE(c.url);
    const auto url = util::parse_url(c.url);
    // A row whose URL does not parse stops the test and prints the parser's error.
    ASSERT_TRUE(url) << url.error();
    EXPECT_EQ(classify_navigation_url(*url, site_host), c.verdict);
  }
}

TEST(UrlClassifier, FollowsBlobsInsideBlobsOnlySoDeep) {
  const std::string_view site_host = testing::test_values().site_host;
  // Builds an in-app URL wrapped in the given number of blob: prefixes.
  const auto nested = [](int blobs) {
    std::string text;
    for (int i = 0; i < blobs; ++i) text += "blob:";
    return *util::parse_url(text + "https://site.test/5e1c0b6a");
  };
  // Eight prefixes are still followed to the in-app URL; nine exceed the depth bound and are
  // Blocked, even though the innermost URL is in-app.
  EXPECT_EQ(classify_navigation_url(nested(8), site_host), InApp);
  EXPECT_EQ(classify_navigation_url(nested(9), site_host), Blocked);
  // A very long chain is Blocked just like nine prefixes.
  EXPECT_EQ(classify_navigation_url(nested(100000), site_host), Blocked);
}

}  // namespace
}  // namespace ume
