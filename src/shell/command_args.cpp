/*
 * Each reader looks the key up in the request's arguments and checks the JSON type before
 * converting, so no conversion runs on the wrong type. A failure comes back as an error naming the
 * command and key. The required readers reject an absent key, while the optional and JSON readers
 * read it as empty or null.
 */
#include "shell/command_args.hpp"

#include "shell/ipc_router.hpp"

namespace shell {

namespace {

std::optional<nlohmann::json> find_arg(const InvokeRequest& request, std::string_view key) {
  // The value comes back owned, not as a reference into the arguments, so json_arg can move out of
  // it.
  return request.args.value_of(key);
}

util::Error missing(const InvokeRequest& request, std::string_view key) {
  return {invalid_argument_error(request.command, key, "missing required key")};
}

util::Error wrong_type(const InvokeRequest& request, std::string_view key, const char* expected) {
  return {invalid_argument_error(request.command, key, std::string("expected ") + expected)};
}

}  // namespace

util::Result<std::string> string_arg(const InvokeRequest& request, std::string_view key) {
  const auto value = find_arg(request, key);
  if (!value) return missing(request, key);
  if (!value->is_string()) return wrong_type(request, key, "a string");
  return value->get<std::string>();
}

util::Result<std::optional<std::string>> optional_string_arg(const InvokeRequest& request,
                                                             std::string_view key) {
  const auto value = find_arg(request, key);
  // An explicit null reads the same as an absent key, but any other non-string is a type error.
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return wrong_type(request, key, "a string or null");
  return std::optional<std::string>(value->get<std::string>());
}

util::Result<bool> bool_arg(const InvokeRequest& request, std::string_view key) {
  const auto value = find_arg(request, key);
  if (!value) return missing(request, key);
  if (!value->is_boolean()) return wrong_type(request, key, "a boolean");
  return value->get<bool>();
}

util::Result<std::uint64_t> unsigned_arg(const InvokeRequest& request, std::string_view key) {
  const auto value = find_arg(request, key);
  if (!value) return missing(request, key);
  // Negative numbers and floats fail here, so -1 or 2.5 gives the type error instead of a wrapped
  // or truncated value.
  if (!value->is_number_unsigned()) return wrong_type(request, key, "an unsigned integer");
  return value->get<std::uint64_t>();
}

nlohmann::json json_arg(const InvokeRequest& request, std::string_view key) {
  auto value = find_arg(request, key);
  return value ? std::move(*value) : nlohmann::json();
}

std::string json_arg_text(const InvokeRequest& request, std::string_view key) {
  // The value's own text is passed on without being parsed again, and an absent key gives the text
  // null.
  return std::string(request.args.text_of(key).value_or("null"));
}

}  // namespace shell
