#pragma once
// Reading a command's arguments: a missing key or a value of the wrong type
// gives the shell's invalid-argument text, naming the key and the command.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shell/invoke.hpp"
#include "util/result.hpp"

namespace shell {

util::Result<std::string> string_arg(const InvokeRequest& request, std::string_view key);
// Absent or null reads as nullopt.
util::Result<std::optional<std::string>> optional_string_arg(const InvokeRequest& request,
                                                             std::string_view key);
util::Result<bool> bool_arg(const InvokeRequest& request, std::string_view key);
util::Result<std::uint64_t> unsigned_arg(const InvokeRequest& request, std::string_view key);
// Absent reads as null.
nlohmann::json json_arg(const InvokeRequest& request, std::string_view key);
// The same as the page wrote it, for a value that is only handed on.
std::string json_arg_text(const InvokeRequest& request, std::string_view key);

}  // namespace shell
