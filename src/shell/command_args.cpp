#include "shell/command_args.hpp"

#include "shell/ipc_router.hpp"

namespace shell {

namespace {

const nlohmann::json* find_arg(const InvokeRequest& request, std::string_view key) {
  const auto found = request.args.find(key);
  return found == request.args.end() ? nullptr : &*found;
}

util::Error missing(const InvokeRequest& request, std::string_view key) {
  return {invalid_argument_error(request.command, key, "missing required key")};
}

util::Error wrong_type(const InvokeRequest& request, std::string_view key, const char* expected) {
  return {invalid_argument_error(request.command, key, std::string("expected ") + expected)};
}

}  // namespace

util::Result<std::string> string_arg(const InvokeRequest& request, std::string_view key) {
  const nlohmann::json* value = find_arg(request, key);
  if (value == nullptr) return missing(request, key);
  if (!value->is_string()) return wrong_type(request, key, "a string");
  return value->get<std::string>();
}

util::Result<std::optional<std::string>> optional_string_arg(const InvokeRequest& request,
                                                             std::string_view key) {
  const nlohmann::json* value = find_arg(request, key);
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return wrong_type(request, key, "a string or null");
  return std::optional<std::string>(value->get<std::string>());
}

util::Result<bool> bool_arg(const InvokeRequest& request, std::string_view key) {
  const nlohmann::json* value = find_arg(request, key);
  if (value == nullptr) return missing(request, key);
  if (!value->is_boolean()) return wrong_type(request, key, "a boolean");
  return value->get<bool>();
}

util::Result<std::uint64_t> unsigned_arg(const InvokeRequest& request, std::string_view key) {
  const nlohmann::json* value = find_arg(request, key);
  if (value == nullptr) return missing(request, key);
  if (!value->is_number_unsigned()) return wrong_type(request, key, "an unsigned integer");
  return value->get<std::uint64_t>();
}

nlohmann::json json_arg(const InvokeRequest& request, std::string_view key) {
  const nlohmann::json* value = find_arg(request, key);
  return value == nullptr ? nlohmann::json() : *value;
}

}  // namespace shell
