/*
 * Maps a database text to its row cache file through the application data directory held in
 * managed state, and opens that file through the SQL plugin's loader.
 */
#include "row_cache/open_row_cache.hpp"

#include "shell/command_args.hpp"

namespace ume {

shell::plugins::DatabaseResolver row_cache_resolver() {
  return
      [](const shell::AppHandle& app, std::string_view db) -> util::Result<std::filesystem::path> {
        // Looked up on every call, so the resolver sees whatever directory is managed when it
        // runs.
        const auto data_directory = app.state().get<AppDataDirectory>();
        if (!data_directory) return util::Error{"the application data directory is unknown"};
        return row_cache_file(data_directory->find, db);
      };
}

void open_row_cache(shell::AppHandle& app, shell::InvokeRequest request) {
  auto db = shell::string_arg(request, "db");
  if (!db) return request.responder.reject(db.error());
  shell::plugins::load_database(app, row_cache_resolver(), std::move(*db),
                                std::move(request.responder));
}

}  // namespace ume
