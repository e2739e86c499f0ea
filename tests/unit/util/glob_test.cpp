#include "util/glob.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace util {
namespace {

struct MatchCase {
  std::string pattern;
  std::string label;
  bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.pattern) << " on " << ::testing::PrintToString(c.label);
}

class GlobMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(GlobMatch, MatchesWholeLabel) {
  const MatchCase& c = GetParam();
  Result<Glob> glob = Glob::compile(c.pattern);
  ASSERT_TRUE(glob.ok()) << glob.error();
  EXPECT_EQ(glob->matches(c.label), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlobMatch,
    ::testing::Values(
        // The window globs of the grants.
        MatchCase{"main", "main", true}, MatchCase{"main", "Main", false},
        MatchCase{"main", "main ", false}, MatchCase{"main", "mai", false},
        MatchCase{"main", "xmain", false}, MatchCase{"main", "", false},
        MatchCase{"print-*", "print-", true}, MatchCase{"print-*", "print-12", true},
        MatchCase{"print-*", "print", false}, MatchCase{"print-*", "Print-1", false},
        MatchCase{"print-*", "popup-1", false}, MatchCase{"print-*", "xprint-1", false},
        // Stars: empty runs, several stars, and cases that need a star to give back bytes.
        MatchCase{"*", "", true}, MatchCase{"*", "anything", true}, MatchCase{"**", "", true},
        MatchCase{"a**b", "ab", true}, MatchCase{"*a", "", false}, MatchCase{"*ab", "aab", true},
        MatchCase{"a*b*c", "abcbc", true}, MatchCase{"a*b*c", "acb", false},
        MatchCase{"*.txt", "a.txt.bak", false}, MatchCase{"*x*", "abxcd", true},
        // The empty pattern matches only the empty label.
        MatchCase{"", "", true}, MatchCase{"", "a", false},
        // One byte.
        MatchCase{"?", "a", true}, MatchCase{"?", "", false}, MatchCase{"?", "ab", false},
        MatchCase{"a?c", "abc", true}, MatchCase{"a?c", "ac", false},
        // Sets, ranges, negation, and '-' literal at either end.
        MatchCase{"[abc]x", "bx", true}, MatchCase{"[abc]x", "dx", false},
        MatchCase{"[a-c]", "b", true}, MatchCase{"[a-c]", "d", false},
        MatchCase{"[a-c]", "B", false}, MatchCase{"[a-a]", "a", true},
        MatchCase{"[!a-c]", "d", true}, MatchCase{"[!a-c]", "b", false},
        MatchCase{"[!a-c]", "", false}, MatchCase{"[-a]", "-", true}, MatchCase{"[a-]", "-", true},
        MatchCase{"[a-]", "b", false}, MatchCase{"[!-a]", "-", false},
        MatchCase{"[0-9][0-9]", "42", true},
        // Literal pattern characters go in a set; '\' is an ordinary byte.
        MatchCase{"[*]", "*", true}, MatchCase{"[*]", "a", false}, MatchCase{"[?]", "a", false},
        MatchCase{"a\\b", "a\\b", true}, MatchCase{"a\\*", "a\\xyz", true},
        MatchCase{"a]", "a]", true},
        // Bytes above 0x7f: "?" takes one byte, sets hold high bytes.
        MatchCase{"\xe9*", "\xe9t\xe9", true}, MatchCase{"??", "\xe9\xff", true},
        MatchCase{"?", "\xe9\xff", false}, MatchCase{"[\x80-\xff]", "\xc3", true},
        MatchCase{"[\x80-\xff]", "a", false}, MatchCase{"[!a]", "\xff", true}));

struct RefusalCase {
  std::string pattern;
  std::string fault;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.pattern); }

class GlobRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(GlobRefusal, NamesPatternAndFault) {
  const RefusalCase& c = GetParam();
  Result<Glob> glob = Glob::compile(c.pattern);
  ASSERT_FALSE(glob.ok());
  EXPECT_EQ(glob.error(), "invalid glob pattern \"" + c.pattern + "\": " + c.fault);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlobRefusal,
    ::testing::Values(RefusalCase{"print-[", "\"[\" at offset 6 is never closed"},
                      RefusalCase{"[abc", "\"[\" at offset 0 is never closed"},
                      RefusalCase{"a[]b", "the set at offset 1 is empty"},
                      RefusalCase{"[!]", "the set at offset 0 is empty"},
                      RefusalCase{"x[z-a]", "the range \"z-a\" at offset 2 is reversed"},
                      RefusalCase{"[a][9-0]", "the range \"9-0\" at offset 4 is reversed"}));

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
