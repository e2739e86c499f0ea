#include "util/semver.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace util {
namespace {

Version parsed(const std::string& text) {
  Result<Version> version = parse_version(text);
  EXPECT_TRUE(version.ok()) << text << ": " << version.error();
  return version.ok() ? version.value() : Version{};
}

TEST(SemVer, ParsesEveryPart) {
  const Version version = parsed("1.20.300-beta.11.x-y+exp.sha.007");
  EXPECT_EQ(version.major, 1u);
  EXPECT_EQ(version.minor, 20u);
  EXPECT_EQ(version.patch, 300u);
  EXPECT_EQ(version.pre_release, (std::vector<std::string>{"beta", "11", "x-y"}));
  EXPECT_EQ(version.build, (std::vector<std::string>{"exp", "sha", "007"}));
}

TEST(SemVer, HyphensAfterThePlusBelongToTheBuild) {
  const Version version = parsed("1.0.0+build-1");
  EXPECT_TRUE(version.pre_release.empty());
  EXPECT_EQ(version.build, (std::vector<std::string>{"build-1"}));
}

TEST(SemVer, AcceptsTheLargestNumbers) {
  EXPECT_EQ(parsed("18446744073709551615.0.0").major, 18446744073709551615u);
}

class SemVerRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(SemVerRoundTrip, ToStringGivesTheTextBack) {
  EXPECT_EQ(parsed(GetParam()).to_string(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, SemVerRoundTrip,
                         ::testing::Values("0.0.0", "10.20.30", "1.0.0-alpha", "1.0.0-0.3.7",
                                           "1.0.0-x.7.z.92", "1.0.0-x-y-z.--",
                                           "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85",
                                           "1.0.0+21AF26D3----117B344092BD", "1.0.0+001", "1.0.0-0",
                                           "1.0.0-99999999999999999999999",
                                           "18446744073709551615.1.2"));

struct VersionRefusal {
  std::string text;
  std::string fault;
};

void PrintTo(const VersionRefusal& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

const std::string kBadCharacter = " has a character other than 0-9, A-Z, a-z and \"-\"";

class SemVerRefusal : public ::testing::TestWithParam<VersionRefusal> {};

TEST_P(SemVerRefusal, NamesTextAndFault) {
  const VersionRefusal& c = GetParam();
  Result<Version> version = parse_version(c.text);
  ASSERT_FALSE(version.ok());
  EXPECT_EQ(version.error(), "invalid version \"" + c.text + "\": " + c.fault);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SemVerRefusal,
    ::testing::Values(
        VersionRefusal{"", "\"\" is not of the form MAJOR.MINOR.PATCH"},
        VersionRefusal{"1.2", "\"1.2\" is not of the form MAJOR.MINOR.PATCH"},
        VersionRefusal{"1.2.3.4", "\"1.2.3.4\" is not of the form MAJOR.MINOR.PATCH"},
        VersionRefusal{"-1.2.3", "\"\" is not of the form MAJOR.MINOR.PATCH"},
        VersionRefusal{"v1.2.3", "major version \"v1\" is not a number"},
        VersionRefusal{"1..3", "minor version \"\" is not a number"},
        VersionRefusal{" 1.2.3", "major version \" 1\" is not a number"},
        VersionRefusal{"1.2.3 ", "patch version \"3 \" is not a number"},
        VersionRefusal{"01.2.3", "major version \"01\" has a leading zero"},
        VersionRefusal{"1.02.3", "minor version \"02\" has a leading zero"},
        VersionRefusal{"1.2.00", "patch version \"00\" has a leading zero"},
        VersionRefusal{"18446744073709551616.0.0",
                       "major version \"18446744073709551616\" is too large"},
        VersionRefusal{"1.99999999999999999999.0",
                       "minor version \"99999999999999999999\" is too large"},
        VersionRefusal{"1.2.3-01", "pre-release identifier \"01\" has a leading zero"},
        VersionRefusal{"1.2.3-alpha.00", "pre-release identifier \"00\" has a leading zero"},
        VersionRefusal{"1.2.3-", "pre-release has an empty identifier"},
        VersionRefusal{"1.2.3-a..b", "pre-release has an empty identifier"},
        VersionRefusal{"1.2.3-a_b", "pre-release identifier \"a_b\"" + kBadCharacter},
        VersionRefusal{"1.2.3+", "build metadata has an empty identifier"},
        VersionRefusal{"1.2.3-rc.1+", "build metadata has an empty identifier"},
        VersionRefusal{"1.2.3+a.", "build metadata has an empty identifier"},
        VersionRefusal{"1.2.3+a+b", "build metadata identifier \"a+b\"" + kBadCharacter},
        VersionRefusal{"1.2.3-\xe9", "pre-release identifier \"\xe9\"" + kBadCharacter}));

// Every version here has lower precedence than every one after it.
TEST(SemVer, PrecedenceFollowsTheOrderOfTheList) {
  const std::vector<std::string> ascending = {
      "1.0.0-1",    "1.0.0-9",      "1.0.0-10",      "1.0.0-99999999999999999999999",
      "1.0.0-A",    "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
      "1.0.0",      "1.0.1",        "1.9.0",         "1.10.0",
      "1.11.0",     "2.0.0",        "10.0.0"};
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(compare_precedence(parsed(ascending[i]), parsed(ascending[j])), i <=> j)
          << ascending[i] << " vs " << ascending[j];
    }
  }
}

TEST(SemVer, BuildMetadataCountsForEqualityButNotPrecedence) {
  const Version plain = parsed("1.0.0-alpha");
  const Version built = parsed("1.0.0-alpha+x.1");
  const Version other_build = parsed("1.0.0-alpha+x.2");
  EXPECT_EQ(compare_precedence(plain, built), std::strong_ordering::equal);
  EXPECT_EQ(compare_precedence(built, other_build), std::strong_ordering::equal);
  EXPECT_NE(plain, built);
  EXPECT_NE(built, other_build);
  EXPECT_EQ(built, parsed("1.0.0-alpha+x.1"));
}

}  // namespace
}  // namespace util
