#pragma once
// The page's "open_row_cache": opens, or opens again, the row cache its
// database text names, as a pool of one connection registered in the SQL
// plugin's map under that text; answers the text. The SQL plugin's own "load"
// follows the same rule through `row_cache_resolver`.

#include "row_cache/row_cache_file.hpp"
#include "shell/app.hpp"
#include "shell/invoke.hpp"
#include "shell/plugins/sql.hpp"

namespace ume {

// The row cache's file for a database text, in the data directory the
// application manages (`AppDataDirectory`).
shell::plugins::DatabaseResolver row_cache_resolver();

// Main thread: the work runs in turn with the page's other SQL calls, as the
// SQL plugin's "load" does.
void open_row_cache(shell::AppHandle& app, shell::InvokeRequest request);

}  // namespace ume
