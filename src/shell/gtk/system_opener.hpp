#pragma once
// Handing a URL to the program the user chose for its kind.

#include <string>

#include "util/result.hpp"

namespace shell::gtk {

// Any thread. Fails with the system's reason when no handler takes the URL.
util::Status open_with_default_handler(const std::string& url);

}  // namespace shell::gtk
