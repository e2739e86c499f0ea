#include "shell/plugins/sql/statement_refusals.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace shell::plugins::sql {

namespace {

constexpr std::array<std::string_view, 4> kProcessWidePragmas = {
    "temp_store_directory", "data_store_directory", "soft_heap_limit", "hard_heap_limit"};

bool same_name(std::string_view a, std::string_view b) {
  // The lengths must be equal, and then each byte is compared after lowercasing, so
  // "Soft_Heap_Limit" matches but "soft_heap_limit_x" does not.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::optional<std::string> statement_refusal(int action, const char* first) {
  // A null file name is refused as well, so only an explicit "" gets through.
  if (action == SQLITE_ATTACH && (first == nullptr || *first != '\0')) {
    return "a page's SQL may not open other database files (ATTACH, VACUUM INTO)";
  }
  if (action == SQLITE_PRAGMA && first != nullptr) {
    const auto pragma = std::find_if(kProcessWidePragmas.begin(), kProcessWidePragmas.end(),
                                     [&](std::string_view name) { return same_name(name, first); });
    if (pragma != kProcessWidePragmas.end()) {
      return "a page's SQL may not use PRAGMA " + std::string(*pragma) +
             ", which sets SQLite's settings for the whole process";
    }
  }
  return std::nullopt;
}

}  // namespace shell::plugins::sql
