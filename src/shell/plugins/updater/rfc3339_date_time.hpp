#pragma once
// Dates and times as RFC 3339 writes them (its "date-time" rule):
// "1985-04-12T23:20:50.52Z", "1996-12-19T16:39:57-08:00"; "T" and "Z" in
// either case.

#include <cstdint>
#include <string_view>

#include "util/result.hpp"

namespace shell::plugins::updater {

struct DateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;                // 60 for a leap second, which the rule allows
  std::uint32_t nanosecond = 0;  // the fraction, cut after nine digits
  int offset_minutes = 0;        // east of UTC; "Z" and "-00:00" are 0

  bool operator==(const DateTime&) const = default;
};

// Refuses anything the rule does not produce, and days that no calendar has.
util::Result<DateTime> parse_rfc3339_date_time(std::string_view text);

}  // namespace shell::plugins::updater
