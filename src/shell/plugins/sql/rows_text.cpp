/*
 * Writes a query's rows as JSON text straight from SQLite statements, one object per row keyed by
 * column name, within a byte limit. start_statement builds the keys once per statement. add_row
 * appends a row and returns false once the limit is passed. take_text closes the array. Integers
 * beyond 2^53−1 in magnitude are quoted. Blobs become arrays of byte numbers. With keep off, each
 * row is measured and then removed, so only the size counts.
 */
#include "shell/plugins/sql/rows_text.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "shell/json_text.hpp"

namespace shell::plugins::sql {

namespace {

// 2^53−1 is 9007199254740991, the largest integer a double holds exactly.
constexpr std::int64_t kLargestExactJsonInteger = (std::int64_t{1} << 53) - 1;

// A blob's bytes are weighed against the limit this many at a time.
constexpr std::size_t kBlobBytesPerCheck = 4096;

// Each byte value as a blob's array holds it: its digits and a comma.
struct ByteText {
  std::array<char, 4> chars{};
  std::size_t size = 0;
};
// Built at compile time. For example, byte 7 is "7," (2 chars), 42 is "42," and 255 is "255," (4
// chars).
constexpr std::array<ByteText, 256> kByteTexts = [] {
  std::array<ByteText, 256> texts{};
  for (int byte = 0; byte < 256; ++byte) {
    ByteText& text = texts[byte];
    if (byte >= 100) text.chars[text.size++] = static_cast<char>('0' + byte / 100);
    if (byte >= 10) text.chars[text.size++] = static_cast<char>('0' + byte / 10 % 10);
    text.chars[text.size++] = static_cast<char>('0' + byte % 10);
    text.chars[text.size++] = ',';
  }
  return texts;
}();

void add_integer(std::string& out, std::int64_t number) {
  std::array<char, 24> digits;
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  const std::string_view text(digits.data(), static_cast<std::size_t>(end - digits.data()));
  // 9007199254740991 is written bare. 9007199254740992 is written as "9007199254740992", in
  // quotes.
  if (number >= -kLargestExactJsonInteger && number <= kLargestExactJsonInteger) {
    out += text;
  } else {
    out += '"';
    out += text;
    out += '"';
  }
}

std::string_view column_name(sqlite3_stmt* statement, int column) {
  const char* name = sqlite3_column_name(statement, column);
  return name == nullptr ? std::string_view() : std::string_view(name);
}

}  // namespace

// The closing bracket's byte is kept back from the rows' limit.
RowsText::RowsText(std::size_t limit, bool keep) : limit_(limit - 1), keep_(keep) {}

void RowsText::start_statement(sqlite3_stmt* statement) {
  members_.clear();
  const int columns = sqlite3_column_count(statement);
  // Each name maps to its last column. With duplicate names, as in SELECT 1 AS a, 2 AS a, only the
  // last of them is written.
  std::unordered_map<std::string_view, int> last_column;
  for (int column = 0; column < columns; ++column) {
    last_column[column_name(statement, column)] = column;
  }
  for (int column = 0; column < columns; ++column) {
    const std::string_view name = column_name(statement, column);
    if (last_column[name] != column) continue;
    // The first key has no leading comma, so keys come out as "id": and then ,"name":.
    std::string key = members_.empty() ? "" : ",";
    append_json_string(key, name);
    key += ':';
    members_.push_back({column, std::move(key)});
  }
}

bool RowsText::add_row(sqlite3_stmt* statement) {
  const std::size_t row_start = text_.size();
  // The room is the limit minus the bytes of dropped rows, so the limit still covers all rows when
  // keep is off.
  const std::size_t room = limit_ - dropped_bytes_;
  if (!first_row_) text_ += ',';
  first_row_ = false;
  text_ += '{';
  for (const Member& member : members_) {
    text_ += member.key;
    // The size is checked after each key and value, so an oversized row stops early instead of
    // being built to its end.
    if (text_.size() > room || !add_value(statement, member.column)) return false;
  }
  text_ += '}';
  if (text_.size() > room) return false;
  if (!keep_) {
    dropped_bytes_ += text_.size() - row_start;
    // The row's text is removed, including the comma written before it.
    text_.resize(row_start);
  }
  return true;
}

std::string RowsText::take_text() {
  // The closing bracket uses the byte the constructor kept back from the limit.
  text_ += ']';
  return std::move(text_);
}

bool RowsText::add_value(sqlite3_stmt* statement, int column) {
  const std::size_t room = limit_ - dropped_bytes_;
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      add_integer(text_, sqlite3_column_int64(statement, column));
      break;
    case SQLITE_FLOAT:
      append_json_double(text_, sqlite3_column_double(statement, column));
      break;
    case SQLITE_TEXT: {
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      // The text's size check is left to append_json_string, which is given the room.
      return append_json_string(text_, std::string_view(bytes, size), room);
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      return add_blob(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
    default:
      // NULL becomes null.
      text_ += "null";
  }
  return text_.size() <= room;
}

bool RowsText::add_blob(const unsigned char* bytes, std::size_t size) {
  const std::size_t room = limit_ - dropped_bytes_;
  if (size == 0) {
    text_ += "[]";
    return text_.size() <= room;
  }
  text_ += '[';
  // The size is checked every 4096 bytes rather than after each byte, so one chunk can overshoot
  // the room. The final check still catches it.
  for (std::size_t done = 0; done < size; done += kBlobBytesPerCheck) {
    if (text_.size() > room) return false;
    const std::size_t end = std::min(size, done + kBlobBytesPerCheck);
    for (std::size_t i = done; i < end; ++i) {
      const ByteText& byte = kByteTexts[bytes[i]];
      text_.append(byte.chars.data(), byte.size);
    }
  }
  // For example, "[1,2," becomes "[1,2]".
  text_.back() = ']';  // in place of the last comma
  return text_.size() <= room;
}

}  // namespace shell::plugins::sql
