// A page's SQL through ume's IPC path (headless backend, the app as `run`
// assembles it) next to the same statements on SQLite in process: a select of
// 10,000 rows, and 10,000 inserts in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "harness.hpp"

namespace {

namespace fs = std::filesystem;
using ume::testing::HeadlessUme;

constexpr int kRows = 10'000;
constexpr const char* kDatabaseFile = "bench.sqlite";
const std::string kDb = std::string("sqlite:") + kDatabaseFile;
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS rows (id INTEGER PRIMARY KEY, name TEXT, score REAL, note TEXT)";
constexpr const char* kInsert = "INSERT INTO rows (name, score, note) VALUES ($1, $2, $3)";
constexpr const char* kSelect = "SELECT id, name, score, note FROM rows";
constexpr const char* kClear = "DELETE FROM rows";

struct Row {
  std::string name;
  double score;
  std::string note;
};

Row row(int index) {
  const std::string number = std::to_string(index);
  return {"name " + number, index * 0.25,
          "a note of forty characters for row" + std::string(6 - number.size(), '0') + number};
}

// A folder of its own under the temp folder, gone with this object.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "ume-sql-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// --- In process, on the sqlite3 C API ---

// A connection whose first SQLite error sticks: the benchmark stops at it.
class Connection {
 public:
  explicit Connection(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) fail();
  }
  ~Connection() { sqlite3_close(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  util::Status exec(const char* sql) {
    if (failure_) return *failure_;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
    return failure_ ? *failure_ : util::ok_status();
  }
  // `use` steps the prepared statement; any error of SQLite fails the call.
  template <class Use>
  util::Status with_statement(const char* sql, Use use) {
    if (failure_) return *failure_;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK) {
      if (!use(statement)) fail();
    } else {
      fail();
    }
    sqlite3_finalize(statement);
    return failure_ ? *failure_ : util::ok_status();
  }

 private:
  void fail() { failure_ = util::Error{sqlite3_errmsg(db_)}; }

  sqlite3* db_ = nullptr;
  std::optional<util::Error> failure_;
};

// The table, empty, in a file of its own.
struct DirectDatabase {
  ScratchFolder folder;
  Connection connection{folder.path() / kDatabaseFile};
  util::Status ready = connection.exec(kCreate);
};

util::Status insert_rows(DirectDatabase& database) {
  Connection& connection = database.connection;
  if (auto begun = connection.exec("BEGIN"); !begun) return begun;
  const auto inserted = connection.with_statement(kInsert, [](sqlite3_stmt* statement) {
    for (int index = 0; index < kRows; ++index) {
      const Row values = row(index);
      sqlite3_bind_text(statement, 1, values.name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(statement, 2, values.score);
      sqlite3_bind_text(statement, 3, values.note.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(statement) != SQLITE_DONE) return false;
      sqlite3_reset(statement);
    }
    return true;
  });
  if (!inserted) return inserted;
  return connection.exec("COMMIT");
}

nlohmann::json column(sqlite3_stmt* statement, int index) {
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(statement, index);
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, index);
    case SQLITE_TEXT:
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, index)),
                         sqlite3_column_bytes(statement, index));
    default:
      return nullptr;
  }
}

// The rows as the plugin answers them: an array of objects keyed by column name.
util::Result<nlohmann::json> select_rows(Connection& connection) {
  nlohmann::json rows = nlohmann::json::array();
  const auto selected = connection.with_statement(kSelect, [&rows](sqlite3_stmt* statement) {
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
      nlohmann::json object = nlohmann::json::object();
      for (int index = 0; index < sqlite3_column_count(statement); ++index) {
        object[sqlite3_column_name(statement, index)] = column(statement, index);
      }
      rows.push_back(std::move(object));
    }
    return code == SQLITE_DONE;
  });
  if (!selected) return util::Error{selected.error()};
  return rows;
}

// --- Through the page's IPC path ---

// ume on the headless backend with its data directory in a scratch folder and
// the row cache open, its table created, empty.
class IpcDatabase {
 public:
  IpcDatabase()
      : ume_({}, shell::Monitor{"screen", {0, 0, 1440, 900}, {0, 25, 1440, 875}, 1}, nullptr,
             nullptr, nullptr, [this] { return util::Result<fs::path>(folder_.path()); }) {
    if (ume_.app->run() != 0) {
      ready = util::Error{"the app did not start"};
      return;
    }
    ready = answer(
        ume_.call_answered_later("main", "open_row_cache", ume::testing::kSite, {{"db", kDb}}));
    if (ready) ready = execute(kCreate);
  }
  ~IpcDatabase() { ume_.handle().exit(0); }

  util::Status execute(const std::string& query,
                       const nlohmann::json& values = nlohmann::json::array()) {
    return answer(sql("execute", query, values));
  }
  shell::headless::Reply select() { return sql("select", kSelect, nlohmann::json::array()); }
  static util::Status answer(const shell::headless::Reply& reply) {
    if (reply.status == 200) return util::ok_status();
    return util::Error{std::to_string(reply.status) + " " + reply.body};
  }

  util::Status ready = util::ok_status();

 private:
  shell::headless::Reply sql(const std::string& command, const std::string& query,
                             const nlohmann::json& values) {
    return ume_.call_answered_later("main", "plugin:sql|" + command, ume::testing::kSite,
                                    {{"db", kDb}, {"query", query}, {"values", values}});
  }

  ScratchFolder folder_;
  HeadlessUme ume_;
};

util::Status insert_rows(IpcDatabase& database) {
  if (auto begun = database.execute("BEGIN"); !begun) return begun;
  for (int index = 0; index < kRows; ++index) {
    const Row values = row(index);
    auto inserted = database.execute(kInsert, {values.name, values.score, values.note});
    if (!inserted) return inserted;
  }
  return database.execute("COMMIT");
}

// --- The benchmarks ---

// Stops the run with the error when `status` failed; whether it did.
bool failed(benchmark::State& state, const util::Status& status) {
  if (!status) state.SkipWithError(status.error().c_str());
  return !status;
}

// One select of every row per iteration.
template <class Database, class Select>
void select_all(benchmark::State& state, Database& database, Select select) {
  if (failed(state, database.ready) || failed(state, insert_rows(database))) return;
  for (auto _ : state) {
    const util::Status selected = select(database);
    if (failed(state, selected)) return;
  }
}

// The table emptied, then filled by 10,000 inserts in one transaction, per iteration.
template <class Database, class Clear>
void insert_all(benchmark::State& state, Database& database, Clear clear) {
  if (failed(state, database.ready)) return;
  for (auto _ : state) {
    state.PauseTiming();
    const util::Status cleared = clear(database);
    state.ResumeTiming();
    if (failed(state, cleared) || failed(state, insert_rows(database))) return;
  }
  state.counters["inserts_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kRows, benchmark::Counter::kIsRate);
}

void BM_SelectDirect(benchmark::State& state) {
  DirectDatabase database;
  select_all(state, database, [](DirectDatabase& direct) -> util::Status {
    auto rows = select_rows(direct.connection);
    if (!rows) return util::Error{rows.error()};
    benchmark::DoNotOptimize(*rows);
    return util::ok_status();
  });
}

void BM_SelectThroughIpc(benchmark::State& state) {
  IpcDatabase database;
  select_all(state, database, [](IpcDatabase& ipc) {
    const auto reply = ipc.select();
    benchmark::DoNotOptimize(reply.body);
    return IpcDatabase::answer(reply);
  });
}

void BM_InsertDirect(benchmark::State& state) {
  DirectDatabase database;
  insert_all(state, database,
             [](DirectDatabase& direct) { return direct.connection.exec(kClear); });
}

void BM_InsertThroughIpc(benchmark::State& state) {
  IpcDatabase database;
  insert_all(state, database, [](IpcDatabase& ipc) { return ipc.execute(kClear); });
}

// Wall time: commits wait on the disk, and a page waits for its answer.
BENCHMARK(BM_SelectDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SelectThroughIpc)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InsertDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InsertThroughIpc)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
