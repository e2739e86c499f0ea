#include "shell/plugins/sql.hpp"

namespace shell::plugins {

util::Result<Plugin> sql_plugin() { return PluginBuilder(std::string(kSqlName)).build(); }

}  // namespace shell::plugins
