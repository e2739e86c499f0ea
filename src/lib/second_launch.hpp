#pragma once
// A later launch of ume hands over to the running one, with or without links
// (the deep-link plugin forwards those first): the main window comes forward,
// un-minimised, raised and focused, as the desktop brings forward an
// application that opens a URL.

#include "shell/app.hpp"

namespace ume {

// Main thread. Without a main window nothing happens.
void present_main_window(shell::AppHandle& app);

}  // namespace ume
