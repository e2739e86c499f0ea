/*
 * Tests check_for_update, which asks each endpoint in order through a given fetch function, and
 * judge_endpoint_answer, which judges one answer. ScriptedEndpoints stands in for the network: its
 * fetch records each URL asked and returns that URL's scripted answer, a status with a body or an
 * error. A status outside 2xx or an unreadable manifest moves on to the next endpoint, and when
 * every endpoint fails, the error lists each one with its reason. A 204 or the first readable
 * manifest ends the search, whatever that manifest says about an update.
 */
#include "shell/plugins/updater/update_check.hpp"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "update_manifest/linux_platform.hpp"

namespace shell::plugins::updater {
namespace {

const std::string kPrimary = "https://site.test/api/desktop/update/linux/x86_64/0.1.24";
const std::string kFallback = "https://downloads.test/downloads/updates/linux-x86_64.json";
const std::string kNewer =
    R"({"version": "0.2.0", "url": "https://downloads.test/ume-0.2.0.tar.gz", "signature": "c2ln"})";

util::Url url(const std::string& text) { return *util::parse_url(text); }

// A scripted update service: each endpoint's answer, and the endpoints asked.
struct ScriptedEndpoints {
  std::map<std::string, util::Result<EndpointAnswer>> answers;
  std::vector<std::string> asked;

  // answers.at throws for a URL that has no script, so asking any endpoint other than the two
  // would fail the test; the keys must equal the href() of the parsed URLs exactly.
  util::Result<std::optional<FoundUpdate>> check() {
    const util::Version running = *util::parse_version("0.1.24");
    return check_for_update({url(kPrimary), url(kFallback)}, running, kLinux,
                            [this](const util::Url& endpoint) {
                              asked.push_back(endpoint.href());
                              return answers.at(endpoint.href());
                            });
  }
};

util::Result<EndpointAnswer> answer(int status, std::string body) {
  return EndpointAnswer{status, std::move(body)};
}

struct FallThroughCase {
  std::string name;
  util::Result<EndpointAnswer> primary;
  std::string reason;  // what the check says of the primary when the fallback fails too
};

void PrintTo(const FallThroughCase& c, std::ostream* os) { *os << c.name; }

class EndpointFallThrough : public ::testing::TestWithParam<FallThroughCase> {};

// Whatever the primary's failure, the fallback's 0.2.0 manifest is reached and both URLs are
// asked, in order.
TEST_P(EndpointFallThrough, TheFallbackIsAskedNext) {
  ScriptedEndpoints service{{{kPrimary, GetParam().primary}, {kFallback, answer(200, kNewer)}}, {}};
  auto update = service.check();
  ASSERT_TRUE(update.ok()) << update.error();
  ASSERT_TRUE(update->has_value());
  EXPECT_EQ((*update)->version.to_string(), "0.2.0");
  EXPECT_EQ(service.asked, (std::vector<std::string>{kPrimary, kFallback}));
}

// The error joins "url: reason" for each endpoint with "; " inside parentheses.
TEST_P(EndpointFallThrough, WhenNoEndpointAnswersTheCheckFailsWithEachReason) {
  ScriptedEndpoints service{{{kPrimary, GetParam().primary}, {kFallback, answer(404, "")}}, {}};
  auto update = service.check();
  ASSERT_FALSE(update.ok());
  EXPECT_EQ(update.error(), "no update endpoint gave a readable update manifest (" + kPrimary +
                                ": " + GetParam().reason + "; " + kFallback +
                                ": it answered with status 404)");
}

const std::string kNoManifest = "its answer is no update manifest: ";

// 199 and 302 fail like 500, so only 2xx bodies are read; reasons for unreadable manifests carry
// the parser's own message after kNoManifest, and one byte over kMaxManifestBytes is refused as
// too large.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndpointFallThrough,
    ::testing::Values(
        FallThroughCase{"ServerError", answer(500, kNewer), "it answered with status 500"},
        FallThroughCase{"Redirect", answer(302, ""), "it answered with status 302"},
        FallThroughCase{"Informational", answer(199, kNewer), "it answered with status 199"},
        FallThroughCase{"Refused", util::Error{"Connection refused"}, "Connection refused"},
        FallThroughCase{"BadJson", answer(200, "{\"version\": "),
                        kNoManifest +
                            "[json.exception.parse_error.101] parse error at line 1, column 13: "
                            "syntax error while parsing value - unexpected end of input; "
                            "expected '[', '{', or a literal"},
        FallThroughCase{
            "DuplicateMember",
            answer(200, R"({"version": "0.3.0", "url": "https://a.test/", "url": "https://b.test/",
                                    "signature": "c2ln"})"),
            kNoManifest + "the member \"url\" occurs twice in one object"},
        FallThroughCase{
            "BadPubDate", answer(200, R"({"version": "0.3.0", "pub_date": "yesterday"})"),
            kNoManifest + "invalid value for `pub_date`: \"yesterday\" is not an RFC 3339 date "
                          "and time such as 2024-05-17T09:30:00Z"},
        FallThroughCase{"NameAndVersion", answer(200, R"({"name": "0.3.0", "version": "0.3.0"})"),
                        kNoManifest +
                            "the members \"name\" and \"version\" are both given; they name the "
                            "same thing"},
        FallThroughCase{"TooLarge", answer(200, std::string(kMaxManifestBytes + 1, ' ')),
                        kNoManifest + "the update manifest is larger than 1 MiB"}));

// A 204 means no update and ends the check, even though its body holds a newer manifest and the
// fallback offers one too.
TEST(UpdateCheck, NoContentStopsAtOnce) {
  ScriptedEndpoints service{{{kPrimary, answer(204, kNewer)}, {kFallback, answer(200, kNewer)}},
                            {}};
  auto update = service.check();
  ASSERT_TRUE(update.ok()) << update.error();
  EXPECT_FALSE(update->has_value());
  EXPECT_EQ(service.asked, (std::vector<std::string>{kPrimary}));
}

TEST(UpdateCheck, NoContentFromTheFallbackIsNoUpdate) {
  ScriptedEndpoints service{{{kPrimary, answer(503, "")}, {kFallback, answer(204, "")}}, {}};
  auto update = service.check();
  ASSERT_TRUE(update.ok()) << update.error();
  EXPECT_FALSE(update->has_value());
}

// A manifest that parses ends the search even when it offers no update or has no archive for the
// platform: the fallback with 0.2.0 is never asked, and an archive error becomes the check's own
// error.
TEST(UpdateCheck, TheFirstReadableManifestEndsTheSearch) {
  struct Case {
    std::string primary_body;
    bool update_found;
    std::string error;
  };
  for (const Case& c :
       {Case{kNewer, true, ""},
        Case{R"({"version": "0.1.24", "url": "https://a.test/", "signature": "c2ln"})", false, ""},
        Case{R"({"version": "v0.1.0"})", false, ""},
        Case{R"({"version": "0.3.0", "platforms": {}})", false,
             "none of the fallback platforms `linux-x86_64-app`, `linux-x86_64` were found in the "
             "response `platforms` object"},
        Case{R"({"version": "0.3.0", "signature": "c2ln"})", false,
             "the `url` field was not set on the updater response"}}) {
    SCOPED_TRACE(c.primary_body);
    ScriptedEndpoints service{
        {{kPrimary, answer(200, c.primary_body)}, {kFallback, answer(200, kNewer)}}, {}};
    auto update = service.check();
    EXPECT_EQ(service.asked, (std::vector<std::string>{kPrimary}));
    if (!c.error.empty()) {
      ASSERT_FALSE(update.ok());
      EXPECT_EQ(update.error(), c.error);
      continue;
    }
    ASSERT_TRUE(update.ok()) << update.error();
    EXPECT_EQ(update->has_value(), c.update_found);
  }
}

// The statuses tried run from 200 to 299, and each one has its body read as a manifest.
TEST(UpdateCheck, AnySuccessStatusIsRead) {
  for (int status : {200, 201, 203, 299}) {
    SCOPED_TRACE(status);
    const EndpointVerdict verdict = judge_endpoint_answer(status, kNewer);
    ASSERT_TRUE(std::holds_alternative<UpdateManifest>(verdict));
    EXPECT_EQ(std::get<UpdateManifest>(verdict).version.to_string(), "0.2.0");
  }
}

}  // namespace
}  // namespace shell::plugins::updater
