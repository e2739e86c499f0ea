#include "shell/language_tags.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(LanguageTags, MapLocaleNamesToTagsInOrderWithoutRepeats) {
  struct Row {
    std::vector<std::string> locales;
    std::vector<std::string> tags;
  };
  const Row rows[] = {
      // What GLib gives for LANGUAGE=ja with LANG=C.UTF-8.
      {{"ja", "C"}, {"ja"}},
      // LC_MESSAGES=de_DE.UTF-8: every variant GLib lists, then "C".
      {{"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, {"de-DE", "de"}},
      {{"pt_BR:fr", "C"}, {}},  // not split here: GLib splits LANGUAGE itself
      {{"sr_RS@latin", "sr_RS", "sr@latin", "sr"}, {"sr-RS", "sr"}},
      {{"en_US.ISO-8859-1", "fr_FR", "en_US"}, {"en-US", "fr-FR"}},
      {{"C.UTF-8", "POSIX", "C"}, {}},
      {{"", ".UTF-8", "@euro"}, {}},
      {{"de_DE", "de DE", "x/y"}, {"de-DE"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(language_tags(row.locales), row.tags) << ::testing::PrintToString(row.locales);
  }
}

}  // namespace
}  // namespace shell
