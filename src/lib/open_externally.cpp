/*
 * Forwards a URL to the opener plugin and ignores whether it opened.
 */
#include "lib/open_externally.hpp"

#include "shell/plugins/opener.hpp"

namespace ume {

void open_externally(shell::AppHandle& app, std::string_view url) {
  (void)shell::plugins::open_url(app, url);
}

}  // namespace ume
