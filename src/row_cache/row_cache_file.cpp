/*
 * Resolves a row cache's path: it asks for the data directory, checks the database text, creates
 * the directory with its parents, then joins the two.
 */
#include "row_cache/row_cache_file.hpp"

#include <system_error>

#include "row_cache/database_text.hpp"

namespace ume {

util::Result<std::filesystem::path> row_cache_file(const DataDirectory& data_directory,
                                                   std::string_view db) {
  auto folder = data_directory();
  if (!folder) return util::Error{folder.error()};
  const auto file_name = row_cache_file_name(db);
  if (!file_name) return util::Error{kInvalidRowCacheText};
  std::error_code error;
  // The error_code overload reports failure instead of throwing, and a directory that already
  // exists is no error.
  std::filesystem::create_directories(*folder, error);
  if (error) return util::Error{error.message()};
  return *folder / *file_name;
}

}  // namespace ume
