/*
 * Checks parse_update_manifest on manifests it must read and on manifests it must refuse. Accepted
 * bodies go through the parsed helper, which hands back the manifest so each test can inspect
 * version, notes, pub_date, platforms, url and signature. Refusals form one parameterized table of
 * RefusalCase rows. SaysWhy asserts failure and compares the error either whole or by its start.
 * Two tests probe the limits: a body of exactly kMaxManifestBytes, and an array nested 200,000
 * levels deep.
 */
#include "shell/plugins/updater/update_manifest.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace shell::plugins::updater {
namespace {

// When parsing fails, this records a non-fatal failure with the body and the error. It then
// returns a default UpdateManifest, so the caller's checks fail on values instead of dereferencing
// an error result.
UpdateManifest parsed(const std::string& body) {
  auto manifest = parse_update_manifest(body);
  EXPECT_TRUE(manifest.ok()) << body << ": " << manifest.error();
  return manifest.ok() ? *manifest : UpdateManifest{};
}

// When platforms is present, the top-level url is not read, as the last check shows. Unknown
// members such as extra are skipped, whatever they nest.
TEST(UpdateManifest, ReadsThePlatformsForm) {
  const UpdateManifest manifest = parsed(R"({
    "version": "v1.2.3-beta.1", "notes": "Fixes", "pub_date": "2024-05-17T09:30:00Z",
    "platforms": {
      "linux-x86_64": {"url": "https://downloads.test/u/ume.tar.gz", "signature": "c2ln"},
      "darwin-x86_64": {"url": "https://downloads.test/u/mac.tar.gz", "signature": "bWFj"}
    },
    "url": "not read beside platforms", "extra": [1, {"ignored": true}]})");
  // A leading v is dropped: v1.2.3-beta.1 gives 1.2.3-beta.1, with the pre-release part kept.
  EXPECT_EQ(manifest.version.to_string(), "1.2.3-beta.1");
  EXPECT_EQ(manifest.notes, "Fixes");
  ASSERT_TRUE(manifest.pub_date.has_value());
  EXPECT_EQ(manifest.pub_date->year, 2024);
  ASSERT_TRUE(manifest.platforms.has_value());
  ASSERT_EQ(manifest.platforms->size(), 2u);
  EXPECT_EQ(manifest.platforms->at("linux-x86_64").url.href(),
            "https://downloads.test/u/ume.tar.gz");
  EXPECT_EQ(manifest.platforms->at("linux-x86_64").signature, "c2ln");
  EXPECT_FALSE(manifest.url.has_value());
}

// Here name stands in for version. The value vv2.0.0 reads as 2.0.0, so both leading v characters
// are dropped.
TEST(UpdateManifest, ReadsTheFlatFormAndTheOtherNameOfVersion) {
  const UpdateManifest manifest =
      parsed(R"({"name": "vv2.0.0", "url": "https://downloads.test/ume.tar.gz", "signature": "c2ln",
                 "notes": null})");
  EXPECT_EQ(manifest.version.to_string(), "2.0.0");
  // A JSON null for notes reads as absent rather than as a type error.
  EXPECT_FALSE(manifest.notes.has_value());
  EXPECT_FALSE(manifest.pub_date.has_value());
  EXPECT_FALSE(manifest.platforms.has_value());
  ASSERT_TRUE(manifest.url.has_value());
  EXPECT_EQ(manifest.url->href(), "https://downloads.test/ume.tar.gz");
  EXPECT_EQ(manifest.signature, "c2ln");
}

// The flat form is accepted with only a version. url and signature stay empty here rather than
// causing a refusal.
TEST(UpdateManifest, AFlatFormMayLackUrlAndSignatureUntilTheyAreNeeded) {
  const UpdateManifest manifest = parsed(R"({"version": "1.0.0"})");
  EXPECT_FALSE(manifest.url.has_value());
  EXPECT_FALSE(manifest.signature.has_value());
}

TEST(UpdateManifest, ReadsAnAnswerOfExactlyOneMebibyte) {
  std::string body = R"({"version": "1.0.0", "notes": ")";
  // The prefix is 31 bytes and the closing "} is 2, so the fill is kMaxManifestBytes minus 33. The
  // body lands exactly on the limit and must still be accepted, so the limit is inclusive.
  body += std::string(kMaxManifestBytes - body.size() - 2, 'n') + "\"}";
  ASSERT_EQ(body.size(), kMaxManifestBytes);
  EXPECT_EQ(parsed(body).notes->size(), kMaxManifestBytes - 33);
}

// error_is_prefix is set where the end of the message comes from the JSON library or from the
// version, date or URL parser, so it is not pinned here.
struct RefusalCase {
  std::string name;
  std::string body;
  std::string error;  // the whole text, or its start when `error_is_prefix`
  bool error_is_prefix = false;
};

// Lets gtest name a failing case by its name instead of printing its body, which for TooLarge is
// over a mebibyte.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class UpdateManifestRefusal : public ::testing::TestWithParam<RefusalCase> {};

// ASSERT_FALSE stops here on an unexpected success, so error() is only read on a failed result.
TEST_P(UpdateManifestRefusal, SaysWhy) {
  auto manifest = parse_update_manifest(GetParam().body);
  ASSERT_FALSE(manifest.ok());
  if (GetParam().error_is_prefix) {
    EXPECT_TRUE(manifest.error().starts_with(GetParam().error)) << manifest.error();
  } else {
    EXPECT_EQ(manifest.error(), GetParam().error);
  }
}

std::string over_one_mebibyte() {
  std::string body = R"({"version": "1.0.0", "notes": ")";
  // The fill is one byte longer than in ReadsAnAnswerOfExactlyOneMebibyte: 31 + (kMaxManifestBytes
  // - 32) + 2 = kMaxManifestBytes + 1 bytes, one over the limit.
  return body + std::string(kMaxManifestBytes - body.size() - 1, 'n') + "\"}";
}

// This is the shared start of the pub_date messages; the date parser supplies the rest.
const std::string kInvalidPubDate = "invalid value for `pub_date`: ";

// Duplicate members are refused at every level, including ignored members and those inside
// platforms or inside an entry, so a second value never replaces the first. name together with
// version is refused even when both hold the same value. 2e8848 is beyond a double's range and
// fails inside the JSON library. 2023 is not a leap year, so 2023-02-29 has the right shape but no
// such day. An entry needs both url and signature, unlike the flat form.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateManifestRefusal,
    ::testing::Values(
        RefusalCase{"NotJson", "<html>", "[json.exception.parse_error.101]", true},
        RefusalCase{"Empty", "", "[json.exception.parse_error.101]", true},
        RefusalCase{"TrailingText", R"({"version": "1.0.0"} x)", "[json.exception.parse_error.101]",
                    true},
        RefusalCase{"InvalidUtf8", "{\"version\": \"1.0.0\", \"notes\": \"\xff\"}",
                    "[json.exception.parse_error.101]", true},
        RefusalCase{"NumberBeyondDouble", R"({"version": "1.0.0", "x": 2e8848})",
                    "[json.exception.out_of_range.406]", true},
        RefusalCase{"NotAnObject", R"(["1.0.0"])", "the update manifest is not a JSON object"},
        RefusalCase{"TooLarge", over_one_mebibyte(), "the update manifest is larger than 1 MiB"},
        RefusalCase{"DuplicateVersion", R"({"version": "1.0.0", "version": "9.0.0"})",
                    "the member \"version\" occurs twice in one object"},
        RefusalCase{"DuplicateIgnoredMember", R"({"version": "1.0.0", "x": 1, "x": 2})",
                    "the member \"x\" occurs twice in one object"},
        RefusalCase{"DuplicatePlatform",
                    R"({"version": "1.0.0", "platforms": {
                     "linux-x86_64": {"url": "https://a.test/1", "signature": "a"},
                     "linux-x86_64": {"url": "https://evil.test/2", "signature": "b"}}})",
                    "the member \"linux-x86_64\" occurs twice in one object"},
        RefusalCase{"DuplicateInsideAnEntry",
                    R"({"version": "1.0.0", "platforms": {"linux-x86_64":
                     {"url": "https://a.test/1", "url": "https://evil.test/2", "signature": "a"}}})",
                    "the member \"url\" occurs twice in one object"},
        RefusalCase{
            "NameAndVersion", R"({"name": "1.0.0", "version": "1.0.0"})",
            "the members \"name\" and \"version\" are both given; they name the same thing"},
        RefusalCase{"NoVersion", R"({"url": "https://a.test/", "signature": "a"})",
                    "the member \"version\" is missing"},
        RefusalCase{"VersionNotText", R"({"version": 1})", "the member \"version\" is not a text"},
        RefusalCase{"VersionNotSemantic", R"({"version": "1.0"})",
                    "invalid version \"1.0\": ", true},
        RefusalCase{"CapitalV", R"({"version": "V1.0.0"})", "invalid version \"V1.0.0\": ", true},
        RefusalCase{"NotesNotText", R"({"version": "1.0.0", "notes": ["a"]})",
                    "the member \"notes\" is not a text"},
        RefusalCase{
            "PubDateNotRfc3339", R"({"version": "1.0.0", "pub_date": "2024-05-17 09:30:00"})",
            kInvalidPubDate + "\"2024-05-17 09:30:00\" is not an RFC 3339 date and time such as "
                              "2024-05-17T09:30:00Z"},
        RefusalCase{"PubDateNoDay", R"({"version": "1.0.0", "pub_date": "2023-02-29T00:00:00Z"})",
                    kInvalidPubDate, true},
        RefusalCase{"PubDateNotText", R"({"version": "1.0.0", "pub_date": 1715938200})",
                    "the member \"pub_date\" is not a text"},
        RefusalCase{"PlatformsNotObject", R"({"version": "1.0.0", "platforms": []})",
                    "the member \"platforms\" is not an object"},
        RefusalCase{"EntryNotObject", R"({"version": "1.0.0", "platforms": {"linux-x86_64": "x"}})",
                    "the platform \"linux-x86_64\": not an object"},
        RefusalCase{"EntryWithoutSignature",
                    R"({"version": "1.0.0", "platforms": {"other": {"url": "https://a.test/"}}})",
                    "the platform \"other\": \"url\" and \"signature\" are both required"},
        RefusalCase{
            "EntryUrlNotUrl",
            R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "x", "signature": "a"}}})",
            "the platform \"linux-x86_64\": the member \"url\" is not a URL: ", true},
        RefusalCase{"FlatUrlNotUrl", R"({"version": "1.0.0", "url": "::", "signature": "a"})",
                    "the member \"url\" is not a URL: ", true},
        RefusalCase{"FlatSignatureNotText",
                    R"({"version": "1.0.0", "url": "https://a.test/", "signature": 5})",
                    "the member \"signature\" is not a text"}));

// 200,000 nested arrays under an ignored member must parse. Going by the test's name, the parser
// walks them without recursion, so nesting depth is not limited by the call stack.
TEST(UpdateManifest, DeepNestingIsReadWithoutRecursion) {
  const std::string depth(200'000, '[');
  auto manifest = parse_update_manifest(R"({"version": "1.0.0", "extra": )" + depth +
                                        std::string(depth.size(), ']') + "}");
  EXPECT_TRUE(manifest.ok()) << manifest.error();
}

}  // namespace
}  // namespace shell::plugins::updater
