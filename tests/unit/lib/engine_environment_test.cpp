// The engine's environment: ume's default where the user set nothing, the
// user's own value wherever they set one.
#include "lib/engine_environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace ume {
namespace {

// Gives nullopt for an unset variable, so the test can tell unset apart from set to an empty
// string.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Overwrite flag 1 replaces any value already there; nullopt unsets the variable, which is the
// "user set nothing" case.
void set_variable(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

TEST(EngineEnvironment, TurnsTheDmabufRendererOffUnlessTheUserChose) {
  struct Case {
    std::optional<std::string> users;
    std::string expected;
  };
  // Unset becomes "1"; any value the user set, even an empty one, is kept as it was.
  const Case cases[] = {{std::nullopt, "1"}, {"0", "0"}, {"1", "1"}, {"", ""}};
  // Saved here and put back after the loop, so the process environment seen by other tests is left
  // as it was found.
  const auto before = variable(kDisableDmabufRenderer);
  for (const Case& c : cases) {
    set_variable(kDisableDmabufRenderer, c.users);
    default_engine_environment();
    EXPECT_EQ(variable(kDisableDmabufRenderer), c.expected) << c.users.value_or("(unset)");
  }
  set_variable(kDisableDmabufRenderer, before);
}

}  // namespace
}  // namespace ume
