/*
 * Checks utf8_from_utf16 against hand-encoded pairs. The first table covers the edges of the one-,
 * two-, three- and four-byte UTF-8 forms, embedded NULs, and unpaired surrogates, each of which
 * must come out as EF BF BD while a valid character right after it is still encoded. The second
 * test wraps one unit or pair in ASCII padding at each of 18 offsets, so every starting position
 * in the text is tried.
 */
#include "util/utf16.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace util {
namespace {

// One input with the exact bytes it must produce.
struct Case {
  std::u16string text;
  std::string utf8;
};

TEST(Utf16, WrittenAsUtf8) {
  // The NUL case gives both lengths explicitly, because constructing from the bare literal would
  // stop at the NUL. In "\xD83D\xD83D\xDE00" the first high surrogate is unpaired because the next
  // unit is another high one, and that one pairs with DE00 into the four-byte form.
  const std::vector<Case> cases = {
      {u"", ""},
      {u"update_state", "update_state"},
      {u"a\u00e9\u20ac", "a\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {u"\u007f\u0080\u07ff\u0800\uffff", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {std::u16string(u"nul\0here", 8), std::string("nul\0here", 8)},
      // A surrogate without its other half: at the end, before another
      // character, a low one alone, two high ones.
      {u"update_state\xD800", "update_state\xEF\xBF\xBD"},
      {u"update\xDC00_state", "update\xEF\xBF\xBD_state"},
      {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_from_utf16(c.text), c.utf8);
}

// The eight-at-a-time path meets every other character at every place.
TEST(Utf16, LongTextsWrittenAsUtf8AtEveryPlace) {
  // The surrogate pair is two UTF-16 units, so its texts are 19 units long rather than 18.
  const std::vector<Case> others = {
      {u"\u00e9", "\xC3\xA9"},     {u"\u0100", "\xC4\x80"},
      {u"\u20ac", "\xE2\x82\xAC"}, {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\xD800", "\xEF\xBF\xBD"}, {std::u16string(1, u'\0'), std::string(1, '\0')}};
  for (const Case& other : others) {
    // Padding always totals 17 ASCII units, with place of them in front; place runs from 0 to 17.
    for (std::size_t place = 0; place <= 17; ++place) {
      const std::u16string text =
          std::u16string(place, u'x') + other.text + std::u16string(17 - place, u'y');
      const std::string utf8 = std::string(place, 'x') + other.utf8 + std::string(17 - place, 'y');
      EXPECT_EQ(utf8_from_utf16(text), utf8) << "at " << place;
    }
  }
}

}  // namespace
}  // namespace util
