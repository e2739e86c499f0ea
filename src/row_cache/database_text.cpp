#include "row_cache/database_text.hpp"

#include <algorithm>
#include <cstddef>

namespace ume {

namespace {

constexpr std::string_view kPrefix = "sqlite:";
constexpr std::string_view kSuffix = ".sqlite";

// SQLite keeps a database's journal beside it, named after it with
// "-journal" (the longest of its companions: "-wal" and "-shm" are shorter),
// and a file name holds at most 255 bytes on Linux's file systems.
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr std::size_t kMaxNameBytes =
    kMaxFileNameBytes - kSuffix.size() - std::string_view("-journal").size();

bool is_name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

std::optional<std::string> row_cache_file_name(std::string_view db) {
  if (!db.starts_with(kPrefix)) return std::nullopt;
  const std::string_view file = db.substr(kPrefix.size());
  if (!file.ends_with(kSuffix)) return std::nullopt;
  const std::string_view name = file.substr(0, file.size() - kSuffix.size());
  // Bytes of non-ASCII characters are never name characters either.
  if (name.empty() || name.size() > kMaxNameBytes ||
      !std::all_of(name.begin(), name.end(), is_name_character)) {
    return std::nullopt;
  }
  return std::string(file);
}

}  // namespace ume
