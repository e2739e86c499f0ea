/*
 * Tests text_list_setting and text_setting, which read a value at a JSON pointer path in parsed
 * settings. A missing path, or a parent that is not an object, yields an empty list or empty text.
 * A value of the wrong type yields an error that names the path.
 */
#include "shell/plugins/settings_reader.hpp"

#include <gtest/gtest.h>

namespace shell::plugins {
namespace {

TEST(SettingsReader, ReadsTextListsAndTextsOrNamesWhatIsWrong) {
  struct Row {
    const char* settings;
    std::string list;  // the list read at /a/b, joined by ",", or the error
  };
  const Row rows[] = {
      {R"({"a": {"b": ["x", "y"]}})", "x,y"},
      {R"({"a": {"b": []}})", ""},
      {R"({"a": {}})", ""},
      {"null", ""},
      {R"([1, 2])", ""},
      {R"({"a": ["not an object"]})", ""},
      {R"({"a": {"b": "x"}})", "/a/b must be a list of texts"},
      {R"({"a": {"b": ["x", 1]}})", "/a/b must be a list of texts"},
  };
  for (const Row& row : rows) {
    const auto list = text_list_setting(nlohmann::json::parse(row.settings), "/a/b");
    std::string joined;
    if (list) {
      for (const std::string& text : *list) joined += (joined.empty() ? "" : ",") + text;
    }
    // Rows that succeed compare the list joined by commas, and rows that fail compare the error,
    // so an empty expected value means an empty list.
    EXPECT_EQ(list ? joined : list.error(), row.list) << row.settings;
  }
  EXPECT_EQ(text_setting(nlohmann::json::parse(R"({"k": "v"})"), "/k").value(), "v");
  EXPECT_EQ(text_setting(nlohmann::json::parse("{}"), "/k").value(), "");
  EXPECT_EQ(text_setting(nlohmann::json::parse(R"({"k": 3})"), "/k").error(), "/k must be a text");
}

}  // namespace
}  // namespace shell::plugins
