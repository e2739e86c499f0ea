#pragma once
// Reading a plugin's JSON settings: an absent member is empty, a member of
// the wrong kind is an error naming where it is.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace shell::plugins {

// The texts of the list at `where` ("/desktop/schemes"); empty when absent.
util::Result<std::vector<std::string>> text_list_setting(const nlohmann::json& settings,
                                                         const std::string& where);
// The text at `where`; empty when absent.
util::Result<std::string> text_setting(const nlohmann::json& settings, const std::string& where);

}  // namespace shell::plugins
