#include "shell/json_string_bytes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

// Every byte value at every place of a plain text longer than a few steps,
// run from every start: the run ends at the first byte that is not plain.
TEST(JsonStringBytes, PlainRunEndsAtTheFirstByteThatIsNotPlain) {
  constexpr std::size_t kLength = 27;
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<char>(value);
    const bool plain = value >= 0x20 && value < 0x80 && byte != '"' && byte != '\\';
    for (std::size_t place = 0; place < kLength; ++place) {
      std::string text(kLength, 'a');
      text[place] = byte;
      for (std::size_t start = 0; start <= place; ++start) {
        ASSERT_EQ(plain_json_run_end(text, start), plain ? kLength : place)
            << "byte " << value << " at " << place << ", run from " << start;
      }
    }
  }
}

TEST(JsonStringBytes, PlainRunOfAnEmptyRemainderEndsWhereItStarts) {
  EXPECT_EQ(plain_json_run_end("", 0), 0U);
  EXPECT_EQ(plain_json_run_end("abc", 3), 3U);
}

}  // namespace
}  // namespace shell
