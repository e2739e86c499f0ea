#include "shell/gtk/monitors.hpp"

namespace shell::gtk {

namespace {

Rect rect_of(const GdkRectangle& area) {
  return {static_cast<double>(area.x), static_cast<double>(area.y), static_cast<double>(area.width),
          static_cast<double>(area.height)};
}

std::optional<Monitor> describe(GdkMonitor* monitor) {
  if (monitor == nullptr) return std::nullopt;
  GdkRectangle bounds;
  GdkRectangle work_area;
  gdk_monitor_get_geometry(monitor, &bounds);
  gdk_monitor_get_workarea(monitor, &work_area);
  const char* model = gdk_monitor_get_model(monitor);
  return Monitor{model != nullptr ? model : "", rect_of(bounds), rect_of(work_area),
                 static_cast<double>(gdk_monitor_get_scale_factor(monitor))};
}

}  // namespace

std::optional<Monitor> monitor_of_window(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (surface != nullptr) {
    return describe(gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface));
  }
  // Not realized yet: the monitor under the middle of where it would open.
  // Realizing it to ask would make it at its first size, only to be resized
  // before it is shown.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  gtk_window_get_position(window, &x, &y);
  gtk_window_get_size(window, &width, &height);
  return describe(gdk_display_get_monitor_at_point(gtk_widget_get_display(GTK_WIDGET(window)),
                                                   x + width / 2, y + height / 2));
}

std::optional<Monitor> primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  if (primary == nullptr && gdk_display_get_n_monitors(display) > 0) {
    primary = gdk_display_get_monitor(display, 0);
  }
  return describe(primary);
}

}  // namespace shell::gtk
