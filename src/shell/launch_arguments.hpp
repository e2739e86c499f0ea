#pragma once
// A launch's command line as the application takes it. The arguments after
// the program's own name must be UTF-8 text: a later launch hands them to
// the running instance over a bus that carries text alone.

#include <functional>
#include <string>
#include <vector>

namespace shell {

// `arguments` (the program's name first, which is kept as it is) less each
// later argument that is not UTF-8 text; `refuse` gets one line (without its
// newline) for each argument left out, which shows its bytes escaped.
std::vector<std::string> text_arguments(std::vector<std::string> arguments,
                                        const std::function<void(const std::string&)>& refuse);

}  // namespace shell
