// The SQLite compiled in: its version and the features pages rely on.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

namespace {

// Deleter for the unique_ptr, so the in-memory database is closed on every exit from the test,
// including a failed assertion.
struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// The first column of the first row, or the error.
std::string first_value(sqlite3* db, const char* sql) {
  // Stays "<no row>" when the SQL produces no row.
  std::string value = "<no row>";
  char* error = nullptr;
  const int code = sqlite3_exec(
      db, sql,
      [](void* out, int, char** columns, char**) {
        *static_cast<std::string*>(out) = columns[0] ? columns[0] : "<null>";
        // A nonzero return stops sqlite3_exec after the first row, which makes it return
        // SQLITE_ABORT. The multi-statement strings below therefore put their SELECT last.
        return 1;
      },
      &value, &error);
  // SQLITE_ABORT is the expected result of the early stop above, so it is not treated as an error.
  if (code != SQLITE_OK && code != SQLITE_ABORT) {
    // Prefers SQLite's message for the failure and falls back to the generic text for the code.
    // sqlite3_free below accepts the null pointer left when there is no message.
    value = error ? error : sqlite3_errstr(code);
  }
  sqlite3_free(error);
  return value;
}

TEST(SqliteBuild, IsVersion3460WithFullTextRTreeJsonAndForeignKeysOn) {
  EXPECT_STREQ(sqlite3_libversion(), "3.46.0");
  // 1 is SQLite's serialized threading mode.
  EXPECT_EQ(sqlite3_threadsafe(), 1);
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
  // `db` only owns the handle; the calls below still use `raw`.
  const std::unique_ptr<sqlite3, CloseDb> db(raw);

  EXPECT_EQ(first_value(raw, "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(first_value(raw, "SELECT json_extract('{\"a\": [1, 2]}', '$.a[1]')"), "2");
  EXPECT_EQ(first_value(raw,
                        "CREATE VIRTUAL TABLE notes USING fts5(body);"
                        "INSERT INTO notes VALUES ('quick brown fox'), ('lazy dog');"
                        "SELECT body FROM notes WHERE notes MATCH 'fox'"),
            "quick brown fox");
  EXPECT_EQ(first_value(raw,
                        "CREATE VIRTUAL TABLE old_notes USING fts3(body);"
                        "INSERT INTO old_notes VALUES ('red fox'), ('blue fox'), ('red dog');"
                        "SELECT count(*) FROM old_notes WHERE old_notes MATCH '(red OR blue) fox'"),
            "2");
  EXPECT_EQ(first_value(raw,
                        "CREATE VIRTUAL TABLE boxes USING rtree(id, x0, x1, y0, y1);"
                        "INSERT INTO boxes VALUES (1, 0, 10, 0, 10), (2, 20, 30, 20, 30);"
                        "SELECT id FROM boxes WHERE x0 <= 25 AND x1 >= 25"),
            "2");
  // "0" means the build keeps extension loading. The connection test instead expects
  // load_extension to be refused at run time.
  EXPECT_EQ(first_value(raw, "SELECT sqlite_compileoption_used('OMIT_LOAD_EXTENSION')"), "0");
}

}  // namespace
