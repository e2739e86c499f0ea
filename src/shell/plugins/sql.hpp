#pragma once
// SQL databases for the page ("sql"): "load" opens (or opens again) the
// database the application resolves for a name, "execute" and "select" run
// statements on it, "close" closes it. The open databases are the plugin's
// managed DatabaseMap, which the application may also fill. The calls are
// taken one at a time in the order they came, on the task pool, and handed
// to their database, which serves them in that order on a thread of its own.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "shell/plugin.hpp"

namespace shell::plugins {

inline constexpr std::string_view kSqlName = "sql";

// The application decides which database texts pages may name and where their
// files are: the file for `db` (its folder created), or the error to answer.
using DatabaseResolver =
    std::function<util::Result<std::filesystem::path>(const AppHandle&, std::string_view db)>;

util::Result<Plugin> sql_plugin(DatabaseResolver resolve);

// Any thread, at once: what "load" does, in turn with the page's other SQL
// calls. Resolves `db` on the task pool, then, after the calls made before it
// on that database, closes the connection registered under it and opens the
// file; answers `db`, or the error.
void load_database(const AppHandle& app, DatabaseResolver resolve, std::string db,
                   Responder responder);

}  // namespace shell::plugins
