// Writes rows to the database named on the command line, one committed
// transaction at a time, and prints each row's number once it is committed.
// The durability test kills it while it writes.
#include <cstdio>

#include "shell/plugins/sql/sqlite_connection.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto connection =
      shell::plugins::sql::SqliteConnection::open(argv[1], std::chrono::milliseconds(5000));
  if (!connection) {
    std::fprintf(stderr, "%s\n", connection.error().c_str());
    return 1;
  }
  if (!connection->execute("CREATE TABLE IF NOT EXISTS rows (n INTEGER PRIMARY KEY, filler TEXT)",
                           nullptr)) {
    return 1;
  }
  for (long n = 1;; ++n) {
    const auto written =
        connection->execute("BEGIN; INSERT INTO rows VALUES ($1, printf('%.*c', 500, 'x')); COMMIT",
                            nlohmann::json::array({n}));
    if (!written) {
      std::fprintf(stderr, "%s\n", written.error().c_str());
      return 1;
    }
    std::printf("%ld\n", n);
    std::fflush(stdout);
  }
}
