/*
 * Reads typed values out of a plugin's JSON settings, located by JSON Pointer. An absent entry
 * comes back as an empty value, and a value of the wrong type comes back as an error that names
 * the pointer.
 */
#include "shell/plugins/settings_reader.hpp"

namespace shell::plugins {

namespace {

const nlohmann::json* find_setting(const nlohmann::json& settings, const std::string& where) {
  const nlohmann::json::json_pointer pointer(where);
  // A pointer through something that is not an object reads as absent.
  try {
    return settings.contains(pointer) ? &settings.at(pointer) : nullptr;
  } catch (const nlohmann::json::exception&) {
    return nullptr;
  }
}

}  // namespace

util::Result<std::vector<std::string>> text_list_setting(const nlohmann::json& settings,
                                                         const std::string& where) {
  const nlohmann::json* list = find_setting(settings, where);
  // An absent list is an empty vector, not an error.
  if (list == nullptr) return std::vector<std::string>{};
  const util::Error wrong{where + " must be a list of texts"};
  if (!list->is_array()) return wrong;
  std::vector<std::string> texts;
  for (const nlohmann::json& text : *list) {
    // One element that is not a text fails the whole list: ["app", 3] is an error, not ["app"].
    if (!text.is_string()) return wrong;
    texts.push_back(text.get<std::string>());
  }
  return texts;
}

util::Result<std::string> text_setting(const nlohmann::json& settings, const std::string& where) {
  const nlohmann::json* text = find_setting(settings, where);
  // An absent entry and an explicitly empty text both give "".
  if (text == nullptr) return std::string();
  if (!text->is_string()) return util::Error{where + " must be a text"};
  return text->get<std::string>();
}

}  // namespace shell::plugins
