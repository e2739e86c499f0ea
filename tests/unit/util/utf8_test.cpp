#include "util/utf8.hpp"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(Utf8, PrefixCountsCharactersNotBytes) {
  EXPECT_EQ(utf8_prefix("h\u00e9llo", 2), "h\u00e9");
  EXPECT_EQ(utf8_prefix("\U0001F600x", 1), "\U0001F600");
  EXPECT_EQ(utf8_prefix("abc", 10), "abc");
  EXPECT_EQ(utf8_prefix("abc", 0), "");
  // An ill-formed byte is one character and is kept as it is.
  EXPECT_EQ(utf8_prefix("\xff\xfe"
                        "a",
                        2),
            "\xff\xfe");
  EXPECT_EQ(utf8_prefix("\xe2\x82"
                        "a",
                        1),
            "\xe2\x82");
}

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_unicode_white_space(" \t\n\u00a0\u2003a b\u3000\u2029"), "a b");
  EXPECT_EQ(trim_unicode_white_space("\u200bzero width\u200b"), "\u200bzero width\u200b");
  EXPECT_EQ(trim_unicode_white_space(" \u0085 "), "");
  EXPECT_EQ(trim_unicode_white_space(""), "");
  EXPECT_EQ(trim_unicode_white_space(" \xa0x"), "\xa0x");  // a lone continuation byte is no space
}

}  // namespace
}  // namespace util
