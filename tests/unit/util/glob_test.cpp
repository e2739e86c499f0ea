#include "util/glob.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace util {
namespace {

struct GlobMatchCase {
  std::string pattern;
  std::string label;
  bool matches;
};

void PrintTo(const GlobMatchCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.pattern) << " on " << ::testing::PrintToString(c.label);
}

class GlobMatch : public ::testing::TestWithParam<GlobMatchCase> {};

TEST_P(GlobMatch, MatchesWholeLabel) {
  const GlobMatchCase& c = GetParam();
  Result<Glob> glob = Glob::compile(c.pattern);
  ASSERT_TRUE(glob.ok()) << glob.error();
  EXPECT_EQ(glob->matches(c.label), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlobMatch,
    ::testing::Values(
        // The window globs of the grants.
        GlobMatchCase{"main", "main", true}, GlobMatchCase{"main", "Main", false},
        GlobMatchCase{"main", "main ", false}, GlobMatchCase{"main", "mai", false},
        GlobMatchCase{"main", "xmain", false}, GlobMatchCase{"main", "", false},
        GlobMatchCase{"print-*", "print-", true}, GlobMatchCase{"print-*", "print-12", true},
        GlobMatchCase{"print-*", "print", false}, GlobMatchCase{"print-*", "Print-1", false},
        GlobMatchCase{"print-*", "popup-1", false}, GlobMatchCase{"print-*", "xprint-1", false},
        // Stars: empty runs, several stars, and cases that need a star to give back bytes.
        GlobMatchCase{"*", "", true}, GlobMatchCase{"*", "anything", true},
        GlobMatchCase{"**", "", true}, GlobMatchCase{"a**b", "ab", true},
        GlobMatchCase{"*a", "", false}, GlobMatchCase{"*ab", "aab", true},
        GlobMatchCase{"a*b*c", "abcbc", true}, GlobMatchCase{"a*b*c", "acb", false},
        GlobMatchCase{"*.txt", "a.txt.bak", false}, GlobMatchCase{"*x*", "abxcd", true},
        // The empty pattern matches only the empty label.
        GlobMatchCase{"", "", true}, GlobMatchCase{"", "a", false},
        // One byte.
        GlobMatchCase{"?", "a", true}, GlobMatchCase{"?", "", false},
        GlobMatchCase{"?", "ab", false}, GlobMatchCase{"a?c", "abc", true},
        GlobMatchCase{"a?c", "ac", false},
        // Sets, ranges, negation, and '-' literal at either end.
        GlobMatchCase{"[abc]x", "bx", true}, GlobMatchCase{"[abc]x", "dx", false},
        GlobMatchCase{"[a-c]", "b", true}, GlobMatchCase{"[a-c]", "d", false},
        GlobMatchCase{"[a-c]", "B", false}, GlobMatchCase{"[a-a]", "a", true},
        GlobMatchCase{"[!a-c]", "d", true}, GlobMatchCase{"[!a-c]", "b", false},
        GlobMatchCase{"[!a-c]", "", false}, GlobMatchCase{"[-a]", "-", true},
        GlobMatchCase{"[a-]", "-", true}, GlobMatchCase{"[a-]", "b", false},
        GlobMatchCase{"[!-a]", "-", false}, GlobMatchCase{"[0-9][0-9]", "42", true},
        // Literal pattern characters go in a set; '\' is an ordinary byte.
        GlobMatchCase{"[*]", "*", true}, GlobMatchCase{"[*]", "a", false},
        GlobMatchCase{"[?]", "a", false}, GlobMatchCase{"a\\b", "a\\b", true},
        GlobMatchCase{"a\\*", "a\\xyz", true}, GlobMatchCase{"a]", "a]", true},
        // Bytes above 0x7f: "?" takes one byte, sets hold high bytes.
        GlobMatchCase{"\xe9*", "\xe9t\xe9", true}, GlobMatchCase{"??", "\xe9\xff", true},
        GlobMatchCase{"?", "\xe9\xff", false}, GlobMatchCase{"[\x80-\xff]", "\xc3", true},
        GlobMatchCase{"[\x80-\xff]", "a", false}, GlobMatchCase{"[!a]", "\xff", true}));

struct GlobRefusalCase {
  std::string pattern;
  std::string fault;
};

void PrintTo(const GlobRefusalCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.pattern);
}

class GlobRefusal : public ::testing::TestWithParam<GlobRefusalCase> {};

TEST_P(GlobRefusal, NamesPatternAndFault) {
  const GlobRefusalCase& c = GetParam();
  Result<Glob> glob = Glob::compile(c.pattern);
  ASSERT_FALSE(glob.ok());
  EXPECT_EQ(glob.error(), "invalid glob pattern \"" + c.pattern + "\": " + c.fault);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlobRefusal,
    ::testing::Values(GlobRefusalCase{"print-[", "\"[\" at offset 6 is never closed"},
                      GlobRefusalCase{"[abc", "\"[\" at offset 0 is never closed"},
                      GlobRefusalCase{"a[]b", "the set at offset 1 is empty"},
                      GlobRefusalCase{"[!]", "the set at offset 0 is empty"},
                      GlobRefusalCase{"x[z-a]", "the range \"z-a\" at offset 2 is reversed"},
                      GlobRefusalCase{"[a][9-0]", "the range \"9-0\" at offset 4 is reversed"}));

TEST(Glob, KeepsItsText) {
  Result<Glob> glob = Glob::compile("print-*");
  ASSERT_TRUE(glob.ok());
  EXPECT_EQ(glob->text(), "print-*");
}

// A matcher that retries every way of splitting the label among the stars
// would not finish on these.
TEST(Glob, ManyStarsOnLongLabelsStayLinear) {
  const std::string run_of_a(20000, 'a');
  Result<Glob> ends_in_b = Glob::compile("*a*a*a*a*a*a*b");
  Result<Glob> ends_in_a = Glob::compile("*a*a*a*a*a*a*a");
  ASSERT_TRUE(ends_in_b.ok() && ends_in_a.ok());
  EXPECT_FALSE(ends_in_b->matches(run_of_a));
  EXPECT_TRUE(ends_in_b->matches(run_of_a + "b"));
  EXPECT_TRUE(ends_in_a->matches(run_of_a));
}

}  // namespace
}  // namespace util
