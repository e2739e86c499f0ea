/*
 * Tests found_update, which compares a parsed manifest's version with the running one and, only
 * when the manifest's version is greater, picks the archive URL and signature for the platform.
 * The version and manifest helpers record a non-fatal failure and return an empty value, so a bad
 * fixture is reported without stopping the test. The cases cover version order with leading v's,
 * pre-releases and ignored build metadata, the order of the platform's two keys, the carried notes
 * and date offset, and the error texts when a newer version has no URL, no signature or no
 * matching platform.
 */
#include "shell/plugins/updater/found_update.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "update_manifest/linux_platform.hpp"

namespace shell::plugins::updater {
namespace {

// EXPECT rather than ASSERT, since gtest's fatal assertions can only be used in functions that
// return void.
util::Version version(const std::string& text) {
  auto parsed = util::parse_version(text);
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  return parsed.ok() ? *parsed : util::Version{};
}

UpdateManifest manifest(const std::string& body) {
  auto parsed = parse_update_manifest(body);
  EXPECT_TRUE(parsed.ok()) << body << ": " << parsed.error();
  return parsed.ok() ? *parsed : UpdateManifest{};
}

// For kLinux ("linux", "x86_64", "app") the keys are target-arch-app and then target-arch, the
// order in which found_update tries them.
TEST(PlatformKeys, MostSpecificFirst) {
  EXPECT_EQ(platform_keys(kLinux),
            (std::array<std::string, 2>{"linux-x86_64-app", "linux-x86_64"}));
}

struct CompareCase {
  std::string announced;  // as the manifest writes it
  std::string running;
  bool newer;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.announced << " vs " << c.running; }

class VersionComparison : public ::testing::TestWithParam<CompareCase> {};

// Each manifest has a top-level url and signature, so a newer version always finds an archive and
// only has_value is under test.
TEST_P(VersionComparison, OnlyAGreaterVersionIsAnUpdate) {
  const CompareCase& c = GetParam();
  auto update = found_update(manifest(R"({"version": ")" + c.announced +
                                      R"(", "url": "https://a.test/u", "signature": "c2ln"})"),
                             version(c.running), kLinux);
  ASSERT_TRUE(update.ok()) << update.error();
  EXPECT_EQ(update->has_value(), c.newer);
}

// For example, 0.1.10 beats 0.1.9 because 10 > 9 as numbers; "beta" outranks "alpha.1" because its
// first identifier ranks higher; and any run of leading v's is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionComparison,
    ::testing::Values(
        CompareCase{"0.1.25", "0.1.24", true}, CompareCase{"v0.1.25", "0.1.24", true},
        CompareCase{"vvv0.2.0", "0.1.24", true}, CompareCase{"1.0.0", "0.99.99", true},
        CompareCase{"0.1.24", "0.1.24", false}, CompareCase{"v0.1.24", "0.1.24", false},
        CompareCase{"0.1.23", "0.1.24", false}, CompareCase{"0.0.99", "0.1.24", false},
        CompareCase{"0.1.10", "0.1.9", true},  // numbers, not texts
        CompareCase{"0.1.25-beta.1", "0.1.24", true},
        CompareCase{"0.1.24-beta.1", "0.1.24", false},  // a pre-release ranks below its release
        CompareCase{"0.1.24", "0.1.24-beta.1", true},
        CompareCase{"0.1.24-beta.2", "0.1.24-beta.1", true},
        CompareCase{"0.1.24-beta.10", "0.1.24-beta.9", true},
        CompareCase{"0.1.24-beta", "0.1.24-alpha.1", true},
        CompareCase{"0.1.24+build.2", "0.1.24+build.1", false},  // build metadata plays no part
        CompareCase{"0.1.24+build.1", "0.1.24", false},
        CompareCase{"0.1.25+build.1", "0.1.24+build.9", true}));

// The darwin entry must be ignored; both linux keys are present so that their precedence can be
// seen.
const std::string kTwoPlatforms = R"({"version": "1.0.0", "platforms": {
    "linux-x86_64": {"url": "https://a.test/general", "signature": "Z2VuZXJhbA=="},
    "linux-x86_64-app": {"url": "https://a.test/app", "signature": "YXBw"},
    "darwin-x86_64-app": {"url": "https://a.test/mac", "signature": "bWFj"}}})";

TEST(FoundUpdate, CarriesTheManifestsFields) {
  auto update = found_update(
      manifest(R"({"version": "v1.0.0", "notes": "n", "pub_date": "2024-05-17T09:30:00+02:00",
                   "url": "https://a.test/u", "signature": "c2ln"})"),
      version("0.1.24"), kLinux);
  ASSERT_TRUE(update.ok() && update->has_value());
  const FoundUpdate& found = **update;
  EXPECT_EQ(found.version.to_string(), "1.0.0");
  EXPECT_EQ(found.url.href(), "https://a.test/u");
  EXPECT_EQ(found.signature, "c2ln");
  EXPECT_EQ(found.notes, "n");
  ASSERT_TRUE(found.pub_date.has_value());
  // The "+02:00" offset is read as 120 minutes.
  EXPECT_EQ(found.pub_date->offset_minutes, 120);
}

TEST(FoundUpdate, TakesTheBundleKeyBeforeTheGeneralOne) {
  auto update = found_update(manifest(kTwoPlatforms), version("0.1.24"), kLinux);
  ASSERT_TRUE(update.ok() && update->has_value());
  EXPECT_EQ((*update)->url.href(), "https://a.test/app");
  EXPECT_EQ((*update)->signature, "YXBw");
}

// linux-aarch64-app differs in arch and does not match, so the general linux-x86_64 key is used.
TEST(FoundUpdate, FallsBackToTheGeneralKey) {
  auto update = found_update(manifest(R"({"version": "1.0.0", "platforms": {
      "linux-x86_64": {"url": "https://a.test/general", "signature": "Z2VuZXJhbA=="},
      "linux-aarch64-app": {"url": "https://a.test/arm", "signature": "YXJt"}}})"),
                             version("0.1.24"), kLinux);
  ASSERT_TRUE(update.ok() && update->has_value());
  EXPECT_EQ((*update)->url.href(), "https://a.test/general");
  EXPECT_EQ((*update)->signature, "Z2VuZXJhbA==");
}

struct MissingCase {
  std::string name;
  std::string body;
  std::string error;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class FoundUpdateMissing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(FoundUpdateMissing, ANewerVersionWithoutAnArchiveIsAnError) {
  auto update = found_update(manifest(GetParam().body), version("0.1.24"), kLinux);
  ASSERT_FALSE(update.ok());
  EXPECT_EQ(update.error(), GetParam().error);
}

// NoPlatformKey shows that a platforms object, once present, replaces the top-level url and
// signature, which are then not used; a null signature counts as unset.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoundUpdateMissing,
    ::testing::Values(
        MissingCase{
            "NoPlatformKey",
            R"({"version": "1.0.0", "platforms": {
                     "darwin-x86_64-app": {"url": "https://a.test/mac", "signature": "bWFj"}},
                   "url": "https://a.test/u", "signature": "c2ln"})",
            "none of the fallback platforms `linux-x86_64-app`, `linux-x86_64` were found in the "
            "response `platforms` object"},
        MissingCase{
            "EmptyPlatforms", R"({"version": "1.0.0", "platforms": {}})",
            "none of the fallback platforms `linux-x86_64-app`, `linux-x86_64` were found in the "
            "response `platforms` object"},
        MissingCase{"NoUrl", R"({"version": "1.0.0", "signature": "c2ln"})",
                    "the `url` field was not set on the updater response"},
        MissingCase{"NoSignature", R"({"version": "1.0.0", "url": "https://a.test/u"})",
                    "the `signature` field was not set on the updater response"},
        MissingCase{"NullSignature",
                    R"({"version": "1.0.0", "url": "https://a.test/u", "signature": null})",
                    "the `signature` field was not set on the updater response"}));

// The archive is looked up only for a newer version: 0.1.0 below 0.1.24 gives no update instead of
// the empty-platforms error.
TEST(FoundUpdate, AnOlderVersionNeedsNoArchiveForThisPlatform) {
  auto update =
      found_update(manifest(R"({"version": "0.1.0", "platforms": {}})"), version("0.1.24"), kLinux);
  ASSERT_TRUE(update.ok()) << update.error();
  EXPECT_FALSE(update->has_value());
}

}  // namespace
}  // namespace shell::plugins::updater
