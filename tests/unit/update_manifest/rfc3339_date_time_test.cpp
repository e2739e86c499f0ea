/*
 * Tests parse_rfc3339_date_time, which turns RFC 3339 text into a DateTime of year, month, day,
 * hour, minute, second, nanoseconds and offset in minutes, or gives an error quoting the text.
 * Accepted cases include a lowercase t and z, leap second 60, "-00:00" read as offset 0, and
 * fractions cut to nine digits. The refused texts are malformed, padded or impossible dates and
 * times.
 */
#include "shell/plugins/updater/rfc3339_date_time.hpp"

#include <gtest/gtest.h>

#include <string>

namespace shell::plugins::updater {
namespace {

struct ReadCase {
  std::string text;
  DateTime expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.text; }

class Rfc3339Read : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Rfc3339Read, ReadsEveryField) {
  auto date_time = parse_rfc3339_date_time(GetParam().text);
  ASSERT_TRUE(date_time.ok()) << date_time.error();
  EXPECT_EQ(*date_time, GetParam().expected);
}

// ".52" gives 520'000'000 ns, "-08:00" gives -480 minutes, and ".1234567891234" is cut, not
// rounded, to 123'456'789.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rfc3339Read,
    ::testing::Values(
        ReadCase{"1985-04-12T23:20:50.52Z", {1985, 4, 12, 23, 20, 50, 520'000'000, 0}},
        ReadCase{"1996-12-19T16:39:57-08:00", {1996, 12, 19, 16, 39, 57, 0, -480}},
        ReadCase{"1990-12-31T23:59:60Z", {1990, 12, 31, 23, 59, 60, 0, 0}},
        ReadCase{"1937-01-01T12:00:27.87+00:20", {1937, 1, 1, 12, 0, 27, 870'000'000, 20}},
        ReadCase{"2024-02-29t08:00:00z", {2024, 2, 29, 8, 0, 0, 0, 0}},
        ReadCase{"2000-02-29T00:00:00.1234567891234Z", {2000, 2, 29, 0, 0, 0, 123'456'789, 0}},
        ReadCase{"2024-05-17T09:30:00-00:00", {2024, 5, 17, 9, 30, 0, 0, 0}}));

class Rfc3339Refusal : public ::testing::TestWithParam<std::string> {};

// Every refusal quotes the whole text and gives one example of the accepted form.
TEST_P(Rfc3339Refusal, NamesTheText) {
  auto date_time = parse_rfc3339_date_time(GetParam());
  ASSERT_FALSE(date_time.ok());
  EXPECT_EQ(date_time.error(),
            "\"" + GetParam() + "\" is not an RFC 3339 date and time such as 2024-05-17T09:30:00Z");
}

// Among the refusals are dates that do not exist (April 31, February 29 in 2023 and in 1900, which
// is not a leap year), hour 24, minute 60, second 61, offsets without a colon or of 24 hours or 60
// minutes, spaces at either end, a comma fraction, and a dot with no digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rfc3339Refusal,
    ::testing::Values("", "2024-05-17", "2024-05-17T09:30:00", "2024-05-17 09:30:00Z",
                      "2024-05-17T09:30Z", "24-05-17T09:30:00Z", "2024-5-17T09:30:00Z",
                      "2024-05-17T09:30:00.Z", "2024-05-17T09:30:00+0100", "2024-05-17T09:30:00+01",
                      "2024-05-17T09:30:00Z ", " 2024-05-17T09:30:00Z", "2024-13-01T00:00:00Z",
                      "2024-00-01T00:00:00Z", "2024-04-31T00:00:00Z", "2023-02-29T00:00:00Z",
                      "1900-02-29T00:00:00Z", "2024-05-00T00:00:00Z", "2024-05-17T24:00:00Z",
                      "2024-05-17T09:60:00Z", "2024-05-17T09:30:61Z", "2024-05-17T09:30:00+24:00",
                      "2024-05-17T09:30:00+01:60", "2024-05-17T09:30:00UTC",
                      "Fri, 17 May 2024 09:30:00 GMT", "2024-05-17T09:30:00,5Z"));

}  // namespace
}  // namespace shell::plugins::updater
