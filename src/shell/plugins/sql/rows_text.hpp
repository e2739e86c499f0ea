#pragma once
// The rows a call's statements answer, written straight into the answer's
// JSON text: an array of objects keyed by column name. The text is weighed as
// it is written, names, escapes and blobs included, and writing stops the
// moment it passes its limit.

#include <cstddef>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace shell::plugins::sql {

class RowsText {
 public:
  // `keep`: false weighs the rows and lets each go once written, for a call
  // that answers no rows but must not run without bound either.
  RowsText(std::size_t limit, bool keep);

  // Before the first row of each statement: its column names as keys. A
  // repeated name keeps its last column.
  void start_statement(sqlite3_stmt* statement);
  // The statement's current row; false once the rows written pass the limit.
  // An integer beyond 2^53 - 1 in size, which a JSON number cannot hold
  // exactly, becomes the text of its digits; ill-formed UTF-8 in a text
  // becomes U+FFFD; a blob becomes an array of byte numbers.
  bool add_row(sqlite3_stmt* statement);

  // The whole array, when the rows were kept.
  std::string take_text();

 private:
  struct Member {
    int column;
    std::string key;  // `"name":`, with the comma before it for all but the first
  };

  bool add_value(sqlite3_stmt* statement, int column);
  bool add_blob(const unsigned char* bytes, std::size_t size);

  std::size_t limit_;
  bool keep_;
  std::string text_ = "[";
  std::size_t dropped_bytes_ = 0;  // of the rows let go, when they are not kept
  bool first_row_ = true;
  std::vector<Member> members_;
};

}  // namespace shell::plugins::sql
