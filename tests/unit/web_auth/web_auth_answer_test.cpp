/*
 * Checks web_auth_answer, which turns a session's end, an optional callback URL and an optional
 * SessionError, into either that URL or an error text. A URL wins even when an error is also
 * given. With neither, the text is "web_auth_failed:no_result". Code 1 alone maps to "cancelled"
 * whatever its description. Any other code gives "web_auth_failed:<code>:<description>", with the
 * full 64-bit code and the description cut to 160 characters.
 */
#include "web_auth/web_auth_answer.hpp"

#include <gtest/gtest.h>

namespace ume {
namespace {

// times of zero or less gives an empty string.
std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Flattens success and error into one prefixed string so a single EXPECT_EQ compares either.
std::string text_of(const WebAuthAnswer& answer) {
  return answer ? "ok:" + *answer : "error:" + answer.error();
}

struct AnswerCase {
  std::optional<std::string> url;
  std::optional<SessionError> error;
  std::string expected;
};

TEST(WebAuthAnswer, MapsTheSessionsEnd) {
  // 100 "é" of two bytes, 59 "x" and one three-byte "€" make 160 characters but 262 bytes. A byte
  // cut at 160 would therefore land inside the é run, and the added "Z" as a 161st character must
  // be dropped.
  const std::string description_160 = repeated("é", 100) + repeated("x", 59) + "€";
  const AnswerCase cases[] = {
      {"myapp://done?code=1", std::nullopt, "ok:myapp://done?code=1"},
      {"myapp://done", SessionError{1, "cancelled anyway"}, "ok:myapp://done"},
      {std::nullopt, std::nullopt, "error:web_auth_failed:no_result"},
      {std::nullopt, SessionError{1, "any domain"}, "error:cancelled"},
      {std::nullopt, SessionError{2, "no anchor"}, "error:web_auth_failed:2:no anchor"},
      {std::nullopt, SessionError{-1, "negative"}, "error:web_auth_failed:-1:negative"},
      {std::nullopt, SessionError{INT64_MIN, ""}, "error:web_auth_failed:-9223372036854775808:"},
      {std::nullopt, SessionError{3, description_160},
       "error:web_auth_failed:3:" + description_160},
      {std::nullopt, SessionError{3, description_160 + "Z"},
       "error:web_auth_failed:3:" + description_160},
      {std::nullopt, SessionError{3, repeated("a", 161)},
       "error:web_auth_failed:3:" + repeated("a", 160)},
  };
  for (const AnswerCase& c : cases) {
    EXPECT_EQ(text_of(web_auth_answer(c.url, c.error)), c.expected);
  }
  EXPECT_GT(description_160.size(), 160u);  // the cut counts characters, not bytes
}

}  // namespace
}  // namespace ume
