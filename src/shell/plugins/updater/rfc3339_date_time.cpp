/*
 * Parses an RFC 3339 date-time with a Reader that consumes text only when a step matches;
 * read_date_time chains the steps with && so the first mismatch stops the read, then checks each
 * field's range against the calendar.
 */
#include "shell/plugins/updater/rfc3339_date_time.hpp"

#include <string>

namespace shell::plugins::updater {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the text left to right; every reader says whether it matched.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Takes exactly `digits` digits and no sign: "2024" read with 4 gives 2024, while "24" fails the
  // size check. Nothing is consumed on failure.
  bool number(int digits, int& out) {
    if (text_.size() < static_cast<std::size_t>(digits)) return false;
    out = 0;
    for (int i = 0; i < digits; ++i) {
      if (!is_digit(text_[i])) return false;
      out = out * 10 + (text_[i] - '0');
    }
    text_.remove_prefix(digits);
    return true;
  }

  bool literal(char c) {
    return take_if([c](char next) { return next == c; });
  }
  bool either_case(char upper) {
    // upper - 'A' + 'a' is the lower-case letter, so either_case('T') takes "T" or "t".
    return take_if([upper](char next) { return next == upper || next == upper - 'A' + 'a'; });
  }

  // "." and one digit or more; nine are kept.
  bool fraction(std::uint32_t& nanosecond) {
    if (!literal('.') || text_.empty() || !is_digit(text_.front())) return false;
    // Each digit's weight falls tenfold, so ".52" gives 5 × 100000000 + 2 × 10000000 = 520000000;
    // from the tenth digit on the scale is 0, so such digits are read but add nothing. nanosecond
    // is added to, so it must start at 0.
    std::uint32_t scale = 100'000'000;
    for (; !text_.empty() && is_digit(text_.front()); text_.remove_prefix(1)) {
      nanosecond += static_cast<std::uint32_t>(text_.front() - '0') * scale;
      scale /= 10;
    }
    return true;
  }

  bool sign(int& out) {
    if (literal('+')) return (out = 1, true);
    if (literal('-')) return (out = -1, true);
    return false;
  }

  char peek() const { return text_.empty() ? '\0' : text_.front(); }
  bool at_end() const { return text_.empty(); }

 private:
  template <class Test>
  bool take_if(Test test) {
    if (text_.empty() || !test(text_.front())) return false;
    text_.remove_prefix(1);
    return true;
  }

  std::string_view text_;
};

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool read_offset(Reader& reader, int& offset_minutes) {
  if (reader.either_case('Z')) return true;
  int sign = 0;
  int hours = 0;
  int minutes = 0;
  if (!reader.sign(sign) || !reader.number(2, hours) || !reader.literal(':') ||
      !reader.number(2, minutes) || hours > 23 || minutes > 59) {
    return false;
  }
  // "-08:00" gives -1 × (8 × 60 + 0) = -480.
  offset_minutes = sign * (hours * 60 + minutes);
  return true;
}

bool read_date_time(std::string_view text, DateTime& out) {
  Reader reader(text);
  // peek gives '\0' at the end, so a missing fraction is skipped, while a '.' commits to a
  // fraction with at least one digit.
  const bool shaped =
      reader.number(4, out.year) && reader.literal('-') && reader.number(2, out.month) &&
      reader.literal('-') && reader.number(2, out.day) && reader.either_case('T') &&
      reader.number(2, out.hour) && reader.literal(':') && reader.number(2, out.minute) &&
      reader.literal(':') && reader.number(2, out.second) &&
      (reader.peek() != '.' || reader.fraction(out.nanosecond)) &&
      read_offset(reader, out.offset_minutes) && reader.at_end();
  // Ranges are checked only once the shape matched, and month is checked before days_in_month
  // indexes its table with it. Second 60 is accepted on any day.
  return shaped && out.month >= 1 && out.month <= 12 && out.day >= 1 &&
         out.day <= days_in_month(out.year, out.month) && out.hour <= 23 && out.minute <= 59 &&
         out.second <= 60;
}

}  // namespace

util::Result<DateTime> parse_rfc3339_date_time(std::string_view text) {
  DateTime date_time;
  if (!read_date_time(text, date_time)) {
    return util::Error{"\"" + std::string(text) +
                       "\" is not an RFC 3339 date and time such as 2024-05-17T09:30:00Z"};
  }
  return date_time;
}

}  // namespace shell::plugins::updater
