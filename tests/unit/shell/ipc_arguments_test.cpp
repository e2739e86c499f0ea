/*
 * Checks IpcArguments::from_text against nlohmann::json parsing: for a table of edge-case texts,
 * and for tens of thousands of random edits of them, both must give the same one of three answers:
 * ok, malformed or too deep. parser_verdict gets the library's answer, using a parse callback that
 * flags any container opened at kMaxArgumentDepth or deeper. verdict maps from_text's result onto
 * the same three words by the wording of its error. The remaining tests cover members read back as
 * written text and as parsed values, the empty text, and the exact error messages.
 */
#include "shell/ipc_arguments.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace shell {
namespace {

// What the JSON parser makes of a text, with the same depth bound: the
// answer IpcArguments must give without building the tree.
std::string parser_verdict(const std::string& text) {
  // The empty text counts as an empty object, as from_text treats it
  // (NoArgumentsReadAsAnEmptyObject reads it as one), so an empty text must not be sent to the
  // parser.
  if (text.empty()) return "ok";
  bool too_deep = false;
  // The callback's depth counts the containers already open, so the top object opens at depth 0.
  // Once one container opens at kMaxArgumentDepth or more, the flag stays set and every later
  // event is dropped.
  const auto keep = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                       event == nlohmann::json::parse_event_t::array_start;
    if (opens && depth >= kMaxArgumentDepth) too_deep = true;
    return !too_deep;
  };
  // With allow_exceptions false, a syntax error yields a discarded value instead of throwing.
  const auto parsed = nlohmann::json::parse(text, keep, false);
  // Depth wins over syntax: a text that goes too deep before it breaks, such as the 200-byte cut
  // of nested(kMaxArgumentDepth + 1), is "too deep", not "malformed".
  if (too_deep) return "too deep";
  // The top value must be an object, so "[]", "5" and "null" count as malformed even though they
  // parse.
  return !parsed.is_discarded() && parsed.is_object() ? "ok" : "malformed";
}

std::string verdict(const std::string& text) {
  const auto arguments = IpcArguments::from_text(text);
  if (arguments) return "ok";
  // Errors are told apart only by the word "deeper", which the depth message holds; every other
  // error counts as malformed.
  return arguments.error().find("deeper") != std::string::npos ? "too deep" : "malformed";
}

// The object is level 1 and holds levels - 1 nested arrays, so nested(3) is {"a":[[0]]}, three
// levels in all.
std::string nested(int levels) {
  std::string text = "{\"a\":";
  for (int level = 1; level < levels; ++level) text += "[";
  text += "0";
  for (int level = 1; level < levels; ++level) text += "]";
  return text + "}";
}

// Built once and shared by both comparison tests; the cases sit at borders: BOMs, whitespace,
// number range limits, escapes, surrogates, broken UTF-8 and the depth cap.
const std::vector<std::string>& cases() {
  static const std::vector<std::string> texts = {
      "{}",
      " \t\r\n{ } \n",
      "\xEF\xBB\xBF{}",
      "\xEF\xBB{}",
      "",
      "  ",
      "[]",
      "\"text\"",
      "5",
      "null",
      "{} {}",
      "{}x",
      "{",
      "{\"a\"}",
      "{\"a\":}",
      "{\"a\":1,}",
      "{,}",
      "{\"a\":1 \"b\":2}",
      "{a:1}",
      "{'a':1}",
      "{\"a\":[1,2,]}",
      "{\"a\":[,]}",
      "{\"a\":true,\"b\":false,\"c\":null,\"d\":[],\"e\":{}}",
      "{\"a\":tru}",
      "{\"a\":nul}",
      "{\"a\":True}",
      "{\"a\":nulll}",
      // Numbers.
      "{\"n\":0}",
      "{\"n\":-0}",
      "{\"n\":01}",
      "{\"n\":-}",
      "{\"n\":+1}",
      "{\"n\":1.}",
      "{\"n\":.5}",
      "{\"n\":1.5e}",
      "{\"n\":1.5e+}",
      "{\"n\":1.5E-3}",
      "{\"n\":1e308}",
      "{\"n\":2e308}",
      "{\"n\":-1e400}",
      "{\"n\":1e-400}",
      "{\"n\":18446744073709551616}",
      "{\"n\":-9223372036854775809}",
      "{\"n\":" + std::string(308, '9') + "}",
      "{\"n\":" + std::string(309, '9') + "}",
      "{\"n\":" + std::string(309, '9') + ".5}",
      "{\"n\":0x10}",
      "{\"n\":Infinity}",
      "{\"n\":NaN}",
      // Strings.
      "{\"s\":\"\"}",
      "{\"s\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"}",
      "{\"s\":\"\\a\"}",
      "{\"s\":\"\\\"}",
      "{\"s\":\"\\u0000\\u00e9\\uFFFF\"}",
      "{\"s\":\"\\u00g0\"}",
      "{\"s\":\"\\u12\"}",
      "{\"s\":\"\\ud83d\\ude00\"}",
      "{\"s\":\"\\ud83d\"}",
      "{\"s\":\"\\ud83dx\"}",
      "{\"s\":\"\\ud83d\\u0041\"}",
      "{\"s\":\"\\ude00\"}",
      "{\"s\":\"\\ude00\\ud83d\"}",
      "{\"s\":\"tab\there\"}",
      std::string("{\"s\":\"nul\0here\"}", 16),
      "{\"s\":\"del\x7f\"}",
      "{\"s\":\"unterminated}",
      // UTF-8 inside and outside strings.
      "{\"s\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xEF\xBF\xBE\"}",
      "{\"s\":\"\xC0\x80\"}",
      "{\"s\":\"\xC1\xBF\"}",
      "{\"s\":\"\xE0\x80\xAF\"}",
      "{\"s\":\"\xED\xA0\x80\"}",
      "{\"s\":\"\xF0\x80\x80\xAF\"}",
      "{\"s\":\"\xF4\x90\x80\x80\"}",
      "{\"s\":\"\xF5\x80\x80\x80\"}",
      "{\"s\":\"\xC3\"}",
      "{\"s\":\"\xE2\x82\"}",
      "{\"s\":\"\x80\"}",
      "{\"s\":\"\xFF\"}",
      "{\"\xC3\xA9\":1}",
      "{\"a\":1}\xC3\xA9",
      // Depth: the arguments object is level 1.
      nested(kMaxArgumentDepth),
      nested(kMaxArgumentDepth + 1),
      nested(kMaxArgumentDepth + 1).substr(0, 200),
      "[" + nested(kMaxArgumentDepth),
      std::string(kMaxArgumentDepth + 1, '['),
      "{\"a\":" + std::string(kMaxArgumentDepth - 1, '[') + "x",
  };
  return texts;
}

TEST(IpcArguments, TakesExactlyWhatTheJsonParserTakes) {
  for (const std::string& text : cases()) {
    // Only the first 80 bytes are printed, since some cases run to hundreds of bytes.
    EXPECT_EQ(verdict(text), parser_verdict(text)) << text.substr(0, 80);
  }
}

// The table's texts with bytes changed, dropped and doubled at random.
TEST(IpcArguments, TakesExactlyWhatTheJsonParserTakesOnMutatedTexts) {
  // A fixed seed keeps every run on the same texts, so a failure repeats.
  std::mt19937 random(15);
  // Mutation bytes are JSON punctuation, escape and literal letters, digits, whitespace and UTF-8
  // lead and continuation bytes, so edits tend to make near-valid texts.
  constexpr std::string_view kBytes = "{}[]\",:\\u0e-+.19 \t\nntrfals\xC3\xA9\xED\xF0\x9F\x80";
  for (int round = 0; round < 40000; ++round) {
    std::string text = cases()[random() % cases().size()];
    // One to three edits per text; the loop stops early if deletions empty the text, since `at`
    // needs at least one byte.
    for (std::size_t change = 0, changes = 1 + random() % 3; change < changes && !text.empty();
         ++change) {
      const std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0:
          text[at] = kBytes[random() % kBytes.size()];
          break;
        case 1:
          text.erase(at, 1);
          break;
        default:
          // Doubles the byte at `at`, e.g. turning "{}" into "{{}".
          text.insert(at, 1, text[at]);
      }
    }
    ASSERT_EQ(verdict(text), parser_verdict(text)) << text.substr(0, 200);
  }
}

TEST(IpcArguments, GivesEachMemberAsThePageWroteIt) {
  const auto arguments = IpcArguments::from_text(
      "{ \"payload\" : { \"b\": 1.50, \"a\": [ \"x\" ] } , \"n\\u0061me\":\"first\","
      "\"name\":\"last\",\"none\":null}");
  ASSERT_TRUE(arguments) << arguments.error();
  // text_of gives the member's bytes exactly as written, spacing and the 1.50 included, while
  // value_of gives the parsed value, where key order and 1.50 versus 1.5 no longer matter.
  EXPECT_EQ(arguments->text_of("payload"), "{ \"b\": 1.50, \"a\": [ \"x\" ] }");
  EXPECT_EQ(arguments->value_of("payload"), nlohmann::json::parse(R"({"a":["x"],"b":1.5})"));
  // A key that comes twice, written two ways: the last one counts.
  EXPECT_EQ(arguments->value_of("name"), "last");
  EXPECT_EQ(arguments->text_of("none"), "null");
  EXPECT_EQ(arguments->text_of("missing"), std::nullopt);
  // Only top-level members are found; "b" lives inside "payload".
  EXPECT_EQ(arguments->value_of("b"), std::nullopt);  // nested members are not the top's
}

TEST(IpcArguments, NoArgumentsReadAsAnEmptyObject) {
  // A default-constructed IpcArguments and one read from empty text must behave alike.
  for (const auto& arguments : {IpcArguments(), *IpcArguments::from_text("")}) {
    EXPECT_EQ(arguments.text_of("payload"), std::nullopt);
  }
}

TEST(IpcArguments, ErrorsSayWhatIsWrong) {
  EXPECT_EQ(IpcArguments::from_text("[1]").error(), "the arguments must be a JSON object");
  EXPECT_EQ(IpcArguments::from_text(nested(kMaxArgumentDepth + 1)).error(),
            "the arguments are nested deeper than 128 levels");
  // Raw strings keep the backslashes, so from_text sees the escapes themselves; each case holds a
  // high half without a low half, or a low half alone, including inside a key.
  for (const char* lone : {R"({"db":"\ud800"})", R"({"db":"a\udfffb"})", R"({"x":[{"k\udbff":1}]})",
                           R"({"db":"\ud83d\u0041"})", R"({"db":"\ud83d\n"})"}) {
    EXPECT_EQ(IpcArguments::from_text(lone).error(),
              "the arguments hold a lone surrogate (an escape from \\ud800 to \\udfff outside "
              "a pair), which stands for no character")
        << lone;
  }
}

}  // namespace
}  // namespace shell
