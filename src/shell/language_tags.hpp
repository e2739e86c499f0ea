#pragma once
// The user's preferred languages as the engine wants them: POSIX locale names
// in the order the system gives them ("de_DE.UTF-8", "de", "C") turned into
// BCP 47 tags ("de-DE", "de"), without the encoding or modifier, without the
// "C" and "POSIX" locales and without repeats.

#include <string>
#include <vector>

namespace shell {

std::vector<std::string> language_tags(const std::vector<std::string>& locale_names);

}  // namespace shell
