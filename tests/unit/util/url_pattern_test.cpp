#include "util/url_pattern.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "util/url.hpp"

namespace util {
namespace {

struct MatchCase {
  std::string pattern;
  std::string url;
  bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.pattern) << " on " << ::testing::PrintToString(c.url);
}

class UrlPatternMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(UrlPatternMatch, ComparesSchemeHostAndPort) {
  const MatchCase& c = GetParam();
  Result<UrlPattern> pattern = UrlPattern::compile(c.pattern);
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  Result<Url> url = parse_url(c.url);
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(pattern->matches(*url), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    ExactHost, UrlPatternMatch,
    ::testing::Values(MatchCase{"https://site.test", "https://site.test", true},
                      MatchCase{"https://site.test", "https://site.test/a/b?q=1#top", true},
                      MatchCase{"https://site.test", "https://user:secret@site.test/", true},
                      MatchCase{"https://site.test", "https://SITE.Test/", true},
                      MatchCase{"https://site.test", "https://site.test:443/", true},
                      MatchCase{"https://site.test", "https://site.test:8443/", false},
                      MatchCase{"https://site.test", "http://site.test/", false},
                      MatchCase{"https://site.test", "wss://site.test/", false},
                      MatchCase{"https://site.test", "https://a.site.test/", false},
                      MatchCase{"https://site.test", "https://evilsite.test/", false},
                      MatchCase{"https://site.test", "https://site.test.evil/", false},
                      MatchCase{"https://site.test/", "https://site.test/any/path", true},
                      MatchCase{"HTTPS://Site.TEST/", "https://site.test/", true}));

INSTANTIATE_TEST_SUITE_P(
    WildcardHost, UrlPatternMatch,
    ::testing::Values(MatchCase{"https://*.site.test", "https://a.site.test", true},
                      MatchCase{"https://*.site.test", "https://x.y.z.site.test/p?q#f", true},
                      MatchCase{"https://*.site.test", "https://A.Site.TEST/", true},
                      MatchCase{"https://*.site.test", "https://u:p@a.site.test/", true},
                      MatchCase{"https://*.site.test", "https://a.site.test:443/", true},
                      MatchCase{"https://*.site.test", "https://site.test/", false},
                      MatchCase{"https://*.site.test", "https://evilsite.test/", false},
                      MatchCase{"https://*.site.test", "https://a.evilsite.test/", false},
                      MatchCase{"https://*.site.test", "https://a.site.test.evil/", false},
                      MatchCase{"https://*.site.test", "http://a.site.test/", false},
                      MatchCase{"https://*.site.test", "https://a.site.test:8443/", false}));

INSTANTIATE_TEST_SUITE_P(
    Ports, UrlPatternMatch,
    ::testing::Values(MatchCase{"http://localhost:3000", "http://localhost:3000/", true},
                      MatchCase{"http://localhost:3000", "http://localhost:3000/app?x=1#y", true},
                      MatchCase{"http://localhost:3000", "http://LOCALHOST:3000/", true},
                      MatchCase{"http://localhost:3000", "http://127.0.0.1:3000/", false},
                      MatchCase{"http://localhost:3000", "http://[::1]:3000/", false},
                      MatchCase{"http://localhost:3000", "http://localhost:3001/", false},
                      MatchCase{"http://localhost:3000", "http://localhost/", false},
                      MatchCase{"http://localhost:3000", "https://localhost:3000/", false},
                      MatchCase{"http://localhost:3000", "http://a.localhost:3000/", false},
                      MatchCase{"http://localhost:03000/", "http://localhost:3000/", true},
                      // A port equal to the scheme's default is the same as none.
                      MatchCase{"https://site.test:443", "https://site.test/", true},
                      MatchCase{"https://site.test:443", "https://site.test:8443/", false},
                      MatchCase{"https://site.test:8443", "https://site.test:8443/", true},
                      MatchCase{"https://site.test:8443", "https://site.test/", false},
                      MatchCase{"http://site.test:443", "http://site.test:443/", true},
                      MatchCase{"http://site.test:443", "http://site.test/", false}));

struct RefusalCase {
  std::string pattern;
  std::string fault;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.pattern); }

class UrlPatternRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(UrlPatternRefusal, NamesPatternAndWhatIsUnsupported) {
  const RefusalCase& c = GetParam();
  Result<UrlPattern> pattern = UrlPattern::compile(c.pattern);
  ASSERT_FALSE(pattern.ok());
  EXPECT_EQ(pattern.error(), "unsupported URL pattern \"" + c.pattern + "\": " + c.fault);
}

INSTANTIATE_TEST_SUITE_P(
    PatternSyntax, UrlPatternRefusal,
    ::testing::Values(
        RefusalCase{"https://site.test/:id", "the named group \":id\" is not supported"},
        RefusalCase{"https://:sub.site.test", "the named group \":sub\" is not supported"},
        RefusalCase{"https://site.test/(.*)", "a regexp group is not supported"},
        RefusalCase{"https://{www.}?site.test", "a group in braces is not supported"},
        RefusalCase{"https://site.test+", "the modifier \"+\" is not supported"},
        RefusalCase{"https://site.test/*?", "a query or the modifier \"?\" is not supported"},
        RefusalCase{"https://site\\.test", "an escape \"\\\" is not supported"},
        RefusalCase{"https://user@site.test", "user info (\"@\") is not supported"},
        RefusalCase{"https://site.test?q=1", "a query or the modifier \"?\" is not supported"},
        RefusalCase{"https://site.test#top", "a fragment (\"#\") is not supported"},
        RefusalCase{"https://[::1]", "an IPv6 address host is not supported"},
        RefusalCase{"https://s\xe9.test", "a non-ASCII character is not supported"},
        RefusalCase{"https://my_site.test", "the character \"_\" is not supported"},
        RefusalCase{"https://site.test/ ", "the character \" \" is not supported"}));

const std::string kRelative =
    "it has no scheme followed by \"://\" (relative patterns are not supported)";
const std::string kStarInHost = "a \"*\" in the host is supported only as a leading \"*.\"";

INSTANTIATE_TEST_SUITE_P(
    Structure, UrlPatternRefusal,
    ::testing::Values(
        RefusalCase{"", kRelative}, RefusalCase{"site.test", kRelative},
        RefusalCase{"//site.test", kRelative}, RefusalCase{"/app", kRelative},
        RefusalCase{"*://site.test", "a wildcard in the scheme is not supported"},
        RefusalCase{"http*://site.test", "a wildcard in the scheme is not supported"},
        RefusalCase{"file://site.test",
                    "the scheme \"file\" is not supported (only ftp, http, https, ws and wss)"},
        RefusalCase{"app-x://site.test",
                    "the scheme \"app-x\" is not supported (only ftp, http, https, ws and wss)"},
        RefusalCase{"https://", "the host is empty"},
        RefusalCase{"https://:443", "the host is empty"},
        RefusalCase{"https:///", "the host is empty"},
        RefusalCase{"https://*.", "no host follows \"*.\""}, RefusalCase{"https://*", kStarInHost},
        RefusalCase{"https://*site.test", kStarInHost},
        RefusalCase{"https://*.*.site.test", kStarInHost},
        RefusalCase{"https://www.*.test", kStarInHost},
        RefusalCase{"https://127.0.0.1", "the IP address host \"127.0.0.1\" is not supported"},
        RefusalCase{"http://127.1:3000", "the IP address host \"127.1\" is not supported"},
        RefusalCase{"https://site.0x7F", "the IP address host \"site.0x7F\" is not supported"},
        RefusalCase{"https://*.0.0.1", "the IP address host \"0.0.1\" is not supported"},
        RefusalCase{"https://site.test:*", "a wildcard in the port is not supported"},
        RefusalCase{"https://site.test:", "the port \"\" is not a decimal number"},
        RefusalCase{"https://site.test:80a", "the port \"80a\" is not a decimal number"},
        RefusalCase{"https://site.test:1:2", "the port \"1:2\" is not a decimal number"},
        RefusalCase{"https://site.test:65536", "the port \"65536\" is out of range"},
        RefusalCase{"https://site.test:99999999999999999999",
                    "the port \"99999999999999999999\" is out of range"},
        RefusalCase{"https://site.test/app", "the path \"/app\" is not supported; only \"/\" is"},
        RefusalCase{"https://site.test/*", "the path \"/*\" is not supported; only \"/\" is"},
        RefusalCase{"https://site.test//", "the path \"//\" is not supported; only \"/\" is"},
        RefusalCase{"https://site.test:3000/x",
                    "the path \"/x\" is not supported; only \"/\" is"}));

TEST(UrlPattern, KeepsItsText) {
  Result<UrlPattern> pattern = UrlPattern::compile("https://*.site.test");
  ASSERT_TRUE(pattern.ok());
  EXPECT_EQ(pattern->text(), "https://*.site.test");
}

}  // namespace
}  // namespace util
