/*
 * Checks that text_arguments keeps each launch argument that is UTF-8 text, in order, and passes
 * one refusal line per dropped argument to the callback. The first argument, the program's name,
 * is kept whatever its bytes. Each Case pairs an input with the kept list and refusal lines it
 * expects, and the suite runs once per case.
 */
#include "shell/launch_arguments.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

struct Case {
  const char* what;
  std::vector<std::string> arguments;
  std::vector<std::string> kept;
  std::vector<std::string> refusals;
};

// Each refusal is this prefix and then the argument in quotes. Quotes and backslashes are escaped,
// and control bytes and non-text bytes are written as \xNN, so a newline and a tab become
// \x0A\x09.
const std::string kNotText = "ignored an argument that is not UTF-8 text: ";

const Case kCases[] = {
    {"text only",
     {"ume", "ume://a", "--flag", "ümlaut"},
     {"ume", "ume://a", "--flag", "ümlaut"},
     {}},
    {"the program's own name is kept as it is",
     {"/opt/b\xFCndel/ume", "ume://a"},
     {"/opt/b\xFCndel/ume", "ume://a"},
     {}},
    {"one bad argument among good ones",
     {"ume", "ume://ok", "ume://bad\xFF", "ume://after"},
     {"ume", "ume://ok", "ume://after"},
     {kNotText + R"("ume://bad\xFF")"}},
    {"a surrogate, an overlong form and a cut sequence",
     {"ume", "\xED\xA0\x80", "\xC0\xAF", "caf\xC3"},
     {"ume"},
     {kNotText + R"("\xED\xA0\x80")", kNotText + R"("\xC0\xAF")", kNotText + R"("caf\xC3")"}},
    {"the line stays one line, its text readable",
     {"ume", "a \"q\" \\ \n\t é \xFF"},
     {"ume"},
     {kNotText + R"("a \"q\" \\ \x0A\x09 é \xFF")"}},
    {"nothing at all", {}, {}, {}},
};

class TextArguments : public ::testing::TestWithParam<Case> {};

TEST_P(TextArguments, KeepTextAndRefuseTheRestOneLineEach) {
  const Case& c = GetParam();
  std::vector<std::string> refusals;
  EXPECT_EQ(text_arguments(c.arguments, [&](const std::string& line) { refusals.push_back(line); }),
            c.kept);
  EXPECT_EQ(refusals, c.refusals);
}

// Cases are named by index because gtest accepts only letters, digits and underscores in parameter
// names, and the `what` texts have spaces.
INSTANTIATE_TEST_SUITE_P(Cases, TextArguments, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace shell
