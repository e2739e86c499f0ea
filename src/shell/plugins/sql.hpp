#pragma once
// SQL databases for the page ("sql"): "load" opens (or opens again) the
// database the application resolves for a name, "execute" and "select" run
// statements on it, "close" closes it. The open databases are the plugin's
// managed DatabaseMap, which the application may also fill.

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

// Any thread, away from the main thread: what "load" does. Resolves `db`, then
// under the map's write lock closes any pool registered under it and opens
// the file as a new one, registered when it opened.
util::Status load_database(const AppHandle& app, const DatabaseResolver& resolve,
                           const std::string& db);

}  // namespace shell::plugins
