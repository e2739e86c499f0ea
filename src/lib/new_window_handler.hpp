#pragma once
// What the main window does when a page asks for a new window: the identity
// provider's sign-in pages open in a popup, the product site's print pages in
// a print window, other sites go to the system's default handler, and nothing
// else opens. Popup and print windows carry no such handler. Main thread.

#include "lib/navigation_settings.hpp"
#include "shell/app.hpp"

namespace ume {

// Popups are labelled "popup-N", print windows "print-N": N counts both kinds
// together over the process, from 0, and a window that fails to build keeps
// its number.
shell::NewWindowVerdict handle_new_window(shell::AppHandle& app, const NavigationSettings& settings,
                                          const shell::NavigationRequest& request);

}  // namespace ume
