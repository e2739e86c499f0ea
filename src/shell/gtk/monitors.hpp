#pragma once
// Monitors in logical pixels, as GDK reports them.

#include <gtk/gtk.h>

#include <optional>

#include "shell/geometry.hpp"

namespace shell::gtk {

// The monitor showing most of the window, or for a window not yet realized
// the one under the middle of where it would open; nullopt when there is none.
std::optional<Monitor> monitor_of_window(GtkWindow* window);

// The primary monitor, or the first one where none is marked primary.
std::optional<Monitor> primary_monitor();

}  // namespace shell::gtk
