// One SQLite connection on a real file: values both ways, SQLite's errors,
// the bound on what a call answers, what a page's statements may not do, and
// the transaction a failing call began.
#include "shell/plugins/sql/sqlite_connection.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <limits>

#include "temp_folder.hpp"

namespace shell::plugins::sql {
namespace {

using nlohmann::json;

// Opens with a five-second timeout. Used both for the fixture's connection and for the second
// connection in committed_rows.
SqliteConnection open_connection(const std::filesystem::path& file) {
  return SqliteConnection::open(file, std::chrono::seconds(5)).value();
}

class SqliteConnectionTest : public ::testing::Test {
 protected:
  test_fixtures::TempFolder folder;
  // Members are built in declaration order: the folder, then the file inside it, then the
  // connection to that file.
  std::filesystem::path file = folder / "test.sqlite";
  SqliteConnection connection = open_connection(file);

  // The rows' JSON text, or the error.
  std::string select_text(const std::string& query, const json& values = nullptr) {
    // Keeps the exact text, so key order and escapes can be compared character by character.
    auto rows = connection.select(query, values);
    return rows ? *rows : rows.error();
  }
  json select(const std::string& query, const json& values = nullptr) {
    auto rows = connection.select(query, values);
    return rows ? json::parse(*rows) : json(rows.error());
  }
  std::string error_of(const std::string& query, const json& values = nullptr) {
    auto ran = connection.execute(query, values);
    return ran ? "<ran>" : ran.error();
  }
  // The rows of `t` as a second connection to the file sees them: what the
  // file holds, committed.
  json committed_rows() {
    // A separate connection sees only committed rows. Rows still inside the first connection's
    // open transaction do not show up.
    auto other = open_connection(file);
    auto rows = other.select("SELECT v FROM t ORDER BY v", nullptr);
    return rows ? json::parse(*rows) : json(rows.error());
  }
};

TEST_F(SqliteConnectionTest, BindsValuesAndReadsEachTypeBack) {
  struct Row {
    const char* what;
    json value;
    json read;  // the value selected back
  };
  // Integers up to 2^53 - 1 come back as numbers. Beyond that they come back as decimal text, for
  // example 9007199254740992 becomes "9007199254740992", and so does each 64-bit extreme.
  const Row rows[] = {
      {"null", nullptr, nullptr},
      {"true", true, 1},
      {"false", false, 0},
      {"integer", -42, -42},
      {"largest exact integer", 9007199254740991LL, 9007199254740991LL},
      {"smallest exact integer", -9007199254740991LL, -9007199254740991LL},
      {"integer past exact", 9007199254740992LL, "9007199254740992"},
      {"negative integer past exact", -9007199254740992LL, "-9007199254740992"},
      {"largest 64-bit integer", json(std::uint64_t{9223372036854775807ULL}),
       "9223372036854775807"},
      {"smallest 64-bit integer", json(std::numeric_limits<std::int64_t>::min()),
       "-9223372036854775808"},
      {"real", 2.5, 2.5},
      {"text", "héllo\nworld", "héllo\nworld"},
      {"empty text", "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(select("SELECT ? AS v", json::array({row.value})), json::array({{{"v", row.read}}}))
        << row.what;
  }
}

TEST_F(SqliteConnectionTest, WritesRowsAsTextKeyedInColumnOrderWithTheLastOfARepeatedName) {
  // Blobs are written as arrays of byte values, and the empty blob as []. 1e999 overflows to
  // infinity and is written as null.
  EXPECT_EQ(select_text("SELECT x'00ff7f' AS b, x'' AS e, 1e999 AS inf, NULL AS n, 0.1 AS r"),
            R"([{"b":[0,255,127],"e":[],"inf":null,"n":null,"r":0.1}])");
  // x'61ff62' is cast to text with a byte that is not valid UTF-8. The expected output has a
  // replacement sequence between "a" and "b". The quote and backslash in both the value and the
  // column name come out escaped.
  EXPECT_EQ(select_text("SELECT CAST(x'61ff62' AS TEXT) AS t, 'q\"\\' AS \"k\"\"\""),
            "[{\"t\":\"a\xEF\xBF\xBD"
            R"(b","k\"":"q\"\\"}])");
  // The name b is used twice, and the value 3 from the last column named b is kept.
  EXPECT_EQ(select_text("SELECT 1 AS b, 2 AS a, 3 AS b"), R"([{"a":2,"b":3}])");
  // Rows from every statement go into one array. CREATE adds none.
  EXPECT_EQ(select_text("SELECT 1 AS a UNION ALL SELECT 2; SELECT 'x' AS c; CREATE TABLE t (v)"),
            R"([{"a":1},{"a":2},{"c":"x"}])");
  EXPECT_EQ(select_text("SELECT 1 AS a WHERE 0"), "[]");
}

TEST_F(SqliteConnectionTest, BindsByPositionNumberAndDollarNumber) {
  const json values = json::array({"one", "two"});
  EXPECT_EQ(select("SELECT ? AS a, ? AS b", values), json::parse(R"([{"a": "one", "b": "two"}])"));
  EXPECT_EQ(select("SELECT ?2 AS a, ?1 AS b", values),
            json::parse(R"([{"a": "two", "b": "one"}])"));
  EXPECT_EQ(select("SELECT $2 AS a, $1 AS b, $2 AS c", values),
            json::parse(R"([{"a": "two", "b": "one", "c": "two"}])"));
  // A placeholder with no value binds null.
  EXPECT_EQ(select("SELECT ? AS a, ? AS b", json::array({"only"})),
            json::parse(R"([{"a": "only", "b": null}])"));
}

TEST_F(SqliteConnectionTest, RefusesValuesThatDoNotBindNamingTheirIndex) {
  // Indexes count from zero, so the second value is index 1.
  EXPECT_EQ(select("SELECT ?, ?", json::array({1, json::array({2})})),
            "cannot bind the value at index 1: an array is none of null, boolean, number or text");
  EXPECT_EQ(select("SELECT ?", json::array({json::object()})),
            "cannot bind the value at index 0: an object is none of null, boolean, number or text");
  // 2^63 does not fit a signed 64-bit integer and is refused, while 2^63 - 1 above binds.
  EXPECT_EQ(select("SELECT ?", json::array({json(std::uint64_t{9223372036854775808ULL})})),
            "cannot bind the value at index 0: the integer is larger than a 64-bit signed integer");
  EXPECT_EQ(select("SELECT ?", json::object()), "the values must be an array");
}

TEST_F(SqliteConnectionTest, AnswersRowsAffectedAndTheLastInsertedId) {
  // The counts shown are those of the last statement: the single INSERT gives 1 row and id 1.
  const auto created = connection.execute(
      "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t (v) VALUES ('a')", nullptr);
  ASSERT_TRUE(created.ok()) << created.error();
  EXPECT_EQ(created->rows_affected, 1);
  EXPECT_EQ(created->last_insert_id, 1);
  const auto inserted =
      connection.execute("INSERT INTO t (v) VALUES (?), (?)", json::array({"b", "c"}));
  ASSERT_TRUE(inserted.ok()) << inserted.error();
  EXPECT_EQ(inserted->rows_affected, 2);
  EXPECT_EQ(inserted->last_insert_id, 3);
  // A statement that changes nothing does not repeat the count before it.
  const auto altered = connection.execute("CREATE INDEX t_v ON t (v)", nullptr);
  ASSERT_TRUE(altered.ok()) << altered.error();
  // CREATE INDEX changes no rows and answers 0, not the 2 left from the INSERT before it.
  EXPECT_EQ(altered->rows_affected, 0);
  const auto updated = connection.execute("UPDATE t SET v = 'z' WHERE id > 1", nullptr);
  ASSERT_TRUE(updated.ok()) << updated.error();
  EXPECT_EQ(updated->rows_affected, 2);
  EXPECT_EQ(select("SELECT id, v FROM t ORDER BY id"),
            json::parse(R"([{"id": 1, "v": "a"}, {"id": 2, "v": "z"}, {"id": 3, "v": "z"}])"));
}

TEST_F(SqliteConnectionTest, AnswersSqliteOwnErrorsWithForeignKeysEnforcedAndExtensionsOff) {
  ASSERT_EQ(error_of("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                     "CREATE TABLE child (parent INTEGER REFERENCES parent (id));"
                     "CREATE TABLE once (v TEXT UNIQUE); INSERT INTO once VALUES ('x')"),
            "<ran>");
  EXPECT_EQ(error_of("SELEC 1"), "near \"SELEC\": syntax error");
  EXPECT_EQ(error_of("INSERT INTO nowhere VALUES (1)"), "no such table: nowhere");
  EXPECT_EQ(error_of("INSERT INTO once VALUES ('x')"), "UNIQUE constraint failed: once.v");
  EXPECT_EQ(error_of("INSERT INTO child VALUES (7)"), "FOREIGN KEY constraint failed");
  // The extension call is refused as not authorized, so the path is never opened.
  EXPECT_EQ(error_of("SELECT load_extension('/nonexistent/extension.so')"), "not authorized");
  // The failed foreign-key insert left no row in child.
  EXPECT_EQ(select("SELECT count(*) AS n FROM child"), json::parse(R"([{"n": 0}])"));
}

TEST_F(SqliteConnectionTest, RefusesAQueryHoldingANulAndRunsNoneOfIt) {
  ASSERT_EQ(error_of("CREATE TABLE t (v)"), "<ran>");
  const std::string refusal = "the query holds a NUL character, which SQL text cannot hold";
  // The NUL sits at the end of the first two queries and in the middle of the third. The lengths
  // (14, 26 and 26) keep it inside each std::string. Each query is refused whole.
  for (const std::string& query :
       {std::string("SELECT 1 AS a\0", 14), std::string("INSERT INTO t VALUES (1);\0", 26),
        std::string("DELETE FROM t\0 WHERE v = 2", 26)}) {
    EXPECT_EQ(select(query), refusal);
    EXPECT_EQ(error_of(query), refusal);
  }
  // t is still empty: no part of any refused query ran, the INSERT included.
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), json::parse(R"([{"n": 0}])")) << "it serves on";
}

TEST_F(SqliteConnectionTest, RefusesAResultWithoutEndInsteadOfGatheringIt) {
  // An unbounded recursive query that adds 1 KiB of blob per row. Without the 64 MiB bound it
  // would never finish gathering.
  const std::string endless =
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
      "SELECT x, zeroblob(1024) AS pad FROM c";
  const std::string refusal = "the result passes 64 MiB; ask for fewer rows";
  EXPECT_EQ(select(endless), refusal);
  EXPECT_EQ(error_of(endless), refusal);
  EXPECT_EQ(select("SELECT 1 AS one"), json::parse(R"([{"one": 1}])")) << "it serves on";
}

// Rows whose values are small next to what they weigh as written: long
// names, characters written as escapes, blobs written as numbers.
TEST_F(SqliteConnectionTest, WeighsTheAnswerAsItIsWritten) {
  const std::string refusal = "the result passes 64 MiB; ask for fewer rows";
  // 70,000 rows * 1000 characters of key = 70,000,000 characters, which passes 64 MiB (67,108,864)
  // although each value is small. Twelve million NULs at six written characters each make
  // 72,000,000. Random bytes average about 3.6 characters as numbers with commas, so 20 MiB makes
  // about 75 million.
  const std::string long_alias = "a" + std::string(999, 'x');
  struct Case {
    const char* what;
    std::string query;
  };
  const Case cases[] = {
      {"a 1000-character name over 70,000 rows",
       "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 70000) "
       "SELECT x AS " +
           long_alias + " FROM c"},
      {"12 million NUL characters, each written as \\u0000",
       "SELECT CAST(zeroblob(12000000) AS TEXT) AS t"},
      {"a 20 MiB blob, written as numbers", "SELECT randomblob(20 << 20) AS b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(select_text(c.query), refusal) << c.what;
    EXPECT_EQ(error_of(c.query), refusal) << c.what;
  }
}

TEST_F(SqliteConnectionTest, ReadsBackABlobOfSeveralMebibytes) {
  // 5 MiB of zero bytes, written as "0," each, is about 10.5 million characters, which stays under
  // the bound.
  const auto blob = select("SELECT zeroblob(5 << 20) AS b");
  ASSERT_TRUE(blob.is_array()) << blob;
  EXPECT_EQ(blob[0]["b"].size(), std::size_t{5} << 20);
}

TEST_F(SqliteConnectionTest, RefusesStatementsThatReachOtherFilesOrProcessWideSettings) {
  const std::string other_files =
      "a page's SQL may not open other database files (ATTACH, VACUUM INTO)";
  const auto outside = folder / "outside.sqlite";
  struct Case {
    std::string statement;
    std::string error;
  };
  const Case cases[] = {
      {"ATTACH '" + outside.string() + "' AS other", other_files},
      {"ATTACH 'relative.sqlite' AS other", other_files},
      {"ATTACH '" + folder.path().string() + "/' || 'joined.sqlite' AS other", other_files},
      {"ATTACH ':memory:' AS other", other_files},
      {"VACUUM INTO '" + outside.string() + "'", other_files},
      {"PRAGMA temp_store_directory = '" + folder.path().string() + "'",
       "a page's SQL may not use PRAGMA temp_store_directory, which sets SQLite's settings for "
       "the whole process"},
      {"PRAGMA main.TEMP_STORE_DIRECTORY",
       "a page's SQL may not use PRAGMA temp_store_directory, which sets SQLite's settings for "
       "the whole process"},
      {"PRAGMA data_store_directory = '/'",
       "a page's SQL may not use PRAGMA data_store_directory, which sets SQLite's settings for "
       "the whole process"},
      {"PRAGMA hard_heap_limit = 1",
       "a page's SQL may not use PRAGMA hard_heap_limit, which sets SQLite's settings for the "
       "whole process"},
      {"PRAGMA soft_heap_limit = 1",
       "a page's SQL may not use PRAGMA soft_heap_limit, which sets SQLite's settings for the "
       "whole process"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(c.statement), c.error) << c.statement;
    EXPECT_EQ(select(c.statement), c.error) << c.statement;
  }
  // The folder holds a single entry, so no refused statement created a file there.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
      << "only the connection's own file";
  // A relative ATTACH target would resolve against the working directory, which is why that
  // directory is checked too.
  EXPECT_FALSE(std::filesystem::exists("relative.sqlite"));
  EXPECT_EQ(sqlite3_hard_heap_limit64(-1), 0);
  // What stays within the database: a plain VACUUM, a private temporary one.
  EXPECT_EQ(error_of("CREATE TABLE t (v); INSERT INTO t VALUES (1); VACUUM"), "<ran>");
  // ATTACH '' is allowed: SQLite gives an empty file name a private temporary database, so it
  // stays within the connection.
  EXPECT_EQ(select("ATTACH '' AS scratch; CREATE TABLE scratch.s (v); SELECT count(*) AS n FROM t"),
            json::parse(R"([{"n": 1}])"));
}

TEST_F(SqliteConnectionTest, AFailingCallRollsBackTheTransactionItBeganItself) {
  ASSERT_EQ(error_of("CREATE TABLE t (v)"), "<ran>");
  // The BEGIN inside the failing call is rolled back with it, so row 1 is never committed. The
  // select with RETURNING likewise leaves no row 2.
  EXPECT_EQ(error_of("BEGIN; INSERT INTO t VALUES (1); INSERT INTO nowhere VALUES (2)"),
            "no such table: nowhere");
  EXPECT_EQ(select("BEGIN; INSERT INTO t VALUES (2) RETURNING v; SELECT * FROM nowhere"),
            "no such table: nowhere");
  // Each statement commits on its own again, as it did before.
  ASSERT_EQ(error_of("INSERT INTO t VALUES (3)"), "<ran>");
  EXPECT_EQ(committed_rows(), json::parse(R"([{"v": 3}])"));
}

TEST_F(SqliteConnectionTest, AFailingCallLeavesATransactionOpenedBeforeItToThePage) {
  ASSERT_EQ(error_of("CREATE TABLE t (v)"), "<ran>");
  // This call succeeds and leaves its transaction open.
  ASSERT_EQ(error_of("BEGIN; INSERT INTO t VALUES (1)"), "<ran>");
  // The failure here does not end the transaction the page opened earlier. Rows 1 and 3 stay
  // uncommitted until the page's COMMIT.
  EXPECT_EQ(error_of("INSERT INTO nowhere VALUES (2)"), "no such table: nowhere");
  ASSERT_EQ(error_of("INSERT INTO t VALUES (3)"), "<ran>");
  EXPECT_EQ(committed_rows(), json::array()) << "nothing committed yet";
  ASSERT_EQ(error_of("COMMIT"), "<ran>");
  EXPECT_EQ(committed_rows(), json::parse(R"([{"v": 1}, {"v": 3}])"));
}

}  // namespace
}  // namespace shell::plugins::sql
