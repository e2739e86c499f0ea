/*
 * Checks that json_text, append_json_double and append_json_string write byte for byte what
 * nlohmann::json's dump writes: compact, with ASCII escaping off and invalid UTF-8 replaced.
 * Broken UTF-8 strings, scalars and containers, random byte strings, random doubles and a megabyte
 * string are each compared with library_text. The last test checks that append_json_string stops
 * near a size limit and reports whether the whole string fit.
 */
#include "shell/json_text.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace shell {
namespace {

// The JSON library's own text, which json_text must give byte for byte.
std::string library_text(const nlohmann::json& value) {
  // Indent -1 gives compact text, false keeps non-ASCII bytes as they are, and replace turns
  // invalid UTF-8 into U+FFFD instead of throwing.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(JsonText, StringsAsTheLibraryWritesThem) {
  const std::vector<std::string> strings = {
      "",
      "plain text",
      "quote \" backslash \\ slash /",
      std::string("nul \0 inside", 12),
      "\x01\x08\x09\x0a\x0b\x0c\x0d\x1f\x7f",
      "two \xC3\xA9, three \xE2\x82\xAC, four \xF0\x9F\x98\x80 bytes",
      "lone continuation \x80 byte",
      "cut short \xE2\x82",
      "cut short \xE2\x82 then text",
      "cut short \xF0\x9F\x98",
      "overlong \xC0\x80 and \xE0\x80\x80",
      "surrogate \xED\xA0\x80 half",
      "past the last scalar \xF4\x90\x80\x80",
      "never a lead \xF5\xFE\xFF",
      "\xE2\xE2\x82\xAC",
  };
  for (const std::string& text : strings) {
    // PrintToString shows control and non-ASCII bytes readably on failure.
    EXPECT_EQ(json_text(text), library_text(text)) << testing::PrintToString(text);
  }
}

TEST(JsonText, ScalarsAndContainersAsTheLibraryWritesThem) {
  const std::vector<nlohmann::json> values = {
      nullptr,
      true,
      false,
      0,
      -1,
      std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::uint64_t>::max(),
      1.0,
      0.1,
      -0.0,
      1e300,
      5e-324,
      123456789.125,
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      nlohmann::json::array(),
      nlohmann::json::object(),
      {{"b", 1}, {"a", {1, "two", nullptr, {{"c", false}}}}, {"", 2.5}},
      {{"key \"quoted\" \xFF", "value\n"}},
      nlohmann::json::array({nlohmann::json::array({nlohmann::json::array()}), {{"x", {}}}}),
  };
  for (const nlohmann::json& value : values) {
    EXPECT_EQ(json_text(value), library_text(value)) << library_text(value);
  }
}

// Texts of random bytes, most of them plain, some of them not: every way a
// run of plain bytes can end, at every place.
TEST(JsonText, RandomBytesAsTheLibraryWritesThem) {
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int> length(0, 64);
  std::uniform_int_distribution<int> byte(0, 255);
  std::bernoulli_distribution plain(0.7);
  for (int round = 0; round < 5000; ++round) {
    std::string text(length(random), '\0');
    for (char& c : text)
      c = static_cast<char>(plain(random) ? 'a' + byte(random) % 26 : byte(random));
    // Wrapped in an object so the string is written through the container path.
    ASSERT_EQ(json_text({{"v", text}}), library_text({{"v", text}}))
        << testing::PrintToString(text);
  }
}

// Reals as tables hold them, most with a few decimals, some of every kind:
// each written as the library writes it.
TEST(JsonText, RealsAsTheLibraryWritesThem) {
  std::mt19937_64 random(20260105);
  const double scales[] = {1, 10, 100, 1000, 10000};
  std::vector<double> numbers = {0.001,
                                 0.0011,
                                 0.0001,
                                 1e-5,
                                 0.1,
                                 0.2,
                                 0.3,
                                 123456789012345.6,
                                 562949953421311.5,
                                 1e15,
                                 1e15 - 1,
                                 4503599627370495.5};
  for (int i = 0; i < 200000; ++i) {
    // A random integer below 1e15 divided by a power of ten up to 10000 gives a real with at most
    // four decimals, such as a stored price.
    const double decimal =
        static_cast<double>(random() % 1000000000000000) / scales[random() % std::size(scales)];
    numbers.push_back(decimal);
    numbers.push_back(-decimal);
    const std::uint64_t bits = random();
    double any = 0;
    // Reinterprets 64 random bits, so NaNs, infinities, subnormals and huge values also occur.
    std::memcpy(&any, &bits, sizeof any);
    numbers.push_back(any);
  }
  for (const double number : numbers) {
    std::string written;
    append_json_double(written, number);
    // Precision 17 prints enough digits to tell apart any two doubles.
    ASSERT_EQ(written, library_text(number)) << std::setprecision(17) << number;
  }
}

TEST(JsonText, LargeTextComesWhole) {
  std::string text(1024 * 1024, 'x');
  text[1000] = '"';
  text[500000] = '\xC3';
  text[500001] = '\xA9';
  text.back() = '\xC3';
  const std::string written = json_text(nlohmann::json::array({{{"v", text}}}));
  EXPECT_EQ(written, library_text(nlohmann::json::array({{{"v", text}}})));
  // The quote becomes \" and returns to one byte, the two-byte é stays, and the trailing lone 0xC3
  // is replaced by U+FFFD, three bytes, so the parsed string is 2 bytes longer.
  EXPECT_EQ(nlohmann::json::parse(written)[0]["v"].get<std::string>().size(), text.size() + 2);
}

// A string whose written form would pass the limit stops short of it: its
// plain runs are not copied past it, its escapes not written far beyond.
TEST(JsonText, AStringStopsOnceItPassesItsLimit) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t limit;
    bool whole;
  };
  const Case cases[] = {
      {"plain, exactly the limit with its quotes", std::string(98, 'x'), 100, true},
      {"plain, a byte past", std::string(99, 'x'), 100, false},
      {"escapes, exactly the limit", std::string(16, '\0'), 2 + 16 * 6, true},
      {"escapes, one past", std::string(17, '\0'), 2 + 16 * 6, false},
      {"a megabyte of plain bytes", std::string(1 << 20, 'x'), 1000, false},
      {"a megabyte of escapes", std::string(1 << 20, '\0'), 1000, false},
  };
  for (const Case& c : cases) {
    std::string out = "prefix";
    // The limit counts from the start of `out`, so the "prefix" bytes are included.
    const std::size_t limit = out.size() + c.limit;
    EXPECT_EQ(append_json_string(out, c.text, limit), c.whole) << c.what;
    if (c.whole) {
      EXPECT_EQ(out, "prefix" + json_text(c.text)) << c.what;
    } else {
      // A string that stops may pass the limit by at most one escape of six bytes.
      EXPECT_LE(out.size(), limit + 6) << c.what;
    }
  }
}

}  // namespace
}  // namespace shell
