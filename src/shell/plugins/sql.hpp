#pragma once
// SQL databases for the page ("sql"). The plugin takes its place among the
// plugins now; its commands and connection pools come with the database layer.

#include <string_view>

#include "shell/plugin.hpp"

namespace shell::plugins {

inline constexpr std::string_view kSqlName = "sql";

util::Result<Plugin> sql_plugin();

}  // namespace shell::plugins
