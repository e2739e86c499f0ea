/*
 * Tests fill_endpoint and fill_endpoints, which put the platform's target and arch and the running
 * version into update URL templates and give back parsed URLs or an error text. The parameterised
 * cases put placeholders in the path, in percent-encoded form and in the query, and show that
 * unknown or single-braced names are kept but percent-encoded. The other tests check that a
 * version with "+" stays one path segment, that a relative template is refused with a message
 * quoting it, and that a list is filled in its order and refused when empty or when one template
 * is bad.
 */
#include "shell/plugins/updater/endpoint_template.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "update_manifest/linux_platform.hpp"

namespace shell::plugins::updater {
namespace {

struct FillCase {
  std::string url_template;
  std::string filled;
};

// Lets gtest name a failing case by its template.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.url_template; }

class EndpointFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(EndpointFill, ReplacesEveryPlaceholderWhereverItStands) {
  auto url = fill_endpoint(GetParam().url_template, kLinux, "0.1.24");
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(url->href(), GetParam().filled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndpointFill,
    ::testing::Values(
        FillCase{"https://site.test/api/desktop/update/{{target}}/{{arch}}/{{current_version}}",
                 "https://site.test/api/desktop/update/linux/x86_64/0.1.24"},
        FillCase{"https://downloads.test/downloads/updates/{{target}}-{{arch}}.json",
                 "https://downloads.test/downloads/updates/linux-x86_64.json"},
        // Already percent-encoded braces, as a parsed URL keeps them.
        FillCase{"https://site.test/u/%7B%7Btarget%7D%7D/%7B%7Bcurrent_version%7D%7D",
                 "https://site.test/u/linux/0.1.24"},
        // A query keeps its braces literal; a placeholder there is filled too.
        FillCase{"https://site.test/u?os={{target}}&v={{current_version}}&v2={{current_version}}",
                 "https://site.test/u?os=linux&v=0.1.24&v2=0.1.24"},
        FillCase{"https://site.test/u/{{unknown}}/{target}",
                 "https://site.test/u/%7B%7Bunknown%7D%7D/%7Btarget%7D"}));

// The "+" and dots of build metadata stay literal in the path; they are neither encoded nor split
// off.
TEST(EndpointFill, AVersionWithBuildMetadataStaysOneSegment) {
  auto url = fill_endpoint("https://site.test/u/{{current_version}}", kLinux, "1.0.0-rc.1+exp.5");
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(url->pathname(), "/u/1.0.0-rc.1+exp.5");
}

TEST(EndpointFill, RefusesATemplateThatIsNoUrl) {
  auto url = fill_endpoint("/relative/{{target}}", kLinux, "0.1.24");
  ASSERT_FALSE(url.ok());
  EXPECT_TRUE(
      url.error().starts_with("the update endpoint \"/relative/{{target}}\" is not a URL: "))
      << url.error();
}

TEST(EndpointFill, FillsAllTemplatesInTheirOrder) {
  auto urls =
      fill_endpoints({"https://a.test/{{arch}}", "https://b.test/{{target}}"}, kLinux, "0.1.24");
  ASSERT_TRUE(urls.ok()) << urls.error();
  ASSERT_EQ(urls->size(), 2u);
  EXPECT_EQ((*urls)[0].href(), "https://a.test/x86_64");
  EXPECT_EQ((*urls)[1].href(), "https://b.test/linux");
}

TEST(EndpointFill, RefusesNoEndpointsOrOneBadOne) {
  auto none = fill_endpoints({}, kLinux, "0.1.24");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "Updater does not have any endpoints set.");
  // One template that is no URL makes the whole list fail, not just its own entry.
  EXPECT_FALSE(fill_endpoints({"https://a.test/", "https://[bad/"}, kLinux, "0.1.24").ok());
}

}  // namespace
}  // namespace shell::plugins::updater
