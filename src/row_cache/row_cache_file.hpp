#pragma once
// Where a row cache lives: the application data directory, found anew for each
// call and created when missing, then the file the database text names. Both
// the row cache command and the SQL plugin's own "load" use it.

#include <filesystem>
#include <string_view>

#include "config/app_data_dir.hpp"
#include "util/result.hpp"

namespace ume {

// In this order: the data directory (its error comes first, whatever the
// text), the text's rule (kInvalidRowCacheText; nothing created), the
// directory created with its parents (the I/O error's text).
util::Result<std::filesystem::path> row_cache_file(const DataDirectory& data_directory,
                                                   std::string_view db);

}  // namespace ume
