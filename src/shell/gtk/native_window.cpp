#include "shell/gtk/native_window.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

#include "shell/gtk/guard.hpp"

namespace shell::gtk {

namespace {

NativeWindow& window_of(gpointer self) { return *static_cast<NativeWindow*>(self); }

int pixels(double logical) { return std::max(1, static_cast<int>(std::lround(logical))); }

// The configured minimum, no larger than the inner size `limit`.
void set_minimum_size(GtkWindow* window, const NativeWindow::Minimum& minimum,
                      std::pair<int, int> limit = {INT_MAX, INT_MAX}) {
  if (!minimum.width && !minimum.height) return;
  GdkGeometry geometry{};
  geometry.min_width = std::min(pixels(minimum.width.value_or(1)), limit.first);
  geometry.min_height = std::min(pixels(minimum.height.value_or(1)), limit.second);
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

// A position wins over centring; centring is on the parent when there is one.
void place(GtkWindow* window, const WindowConfig& config, GtkWindow* parent) {
  if (config.position) {
    gtk_window_move(window, static_cast<int>(std::lround(config.position->x)),
                    static_cast<int>(std::lround(config.position->y)));
  } else if (config.center) {
    gtk_window_set_position(window,
                            parent != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  }
}

void set_initial_state(GtkWindow* window, const WindowConfig& config) {
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
}

}  // namespace

// Honoured: title, inner and minimum size, position or centring, keeping
// within the work area, resizable,
// decorations, closable (as far as the window manager follows the hint),
// minimizable and maximizable (X11 window managers' function hints and the
// buttons of the title bar the application draws), focus on first showing,
// maximized, fullscreen, parent and modality (a modal window closes with its
// parent).
NativeWindow::NativeWindow(Host& host, GtkApplication* app, const WindowConfig& config,
                           GtkWindow* parent, GdkPixbuf* icon)
    : host_(host),
      label_(config.label),
      window_(GRef<GtkWindow>::adopt(
          GTK_WINDOW(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL))))),
      frame_tracker_({0, 0, config.width, config.height}),
      minimum_{config.min_width, config.min_height},
      resizable_(config.resizable),
      minimizable_(config.minimizable),
      maximizable_(config.maximizable),
      closable_(config.closable) {
  gtk_window_set_application(window_.get(), app);
  gtk_window_set_title(window_.get(), config.title.c_str());
  gtk_window_set_default_size(window_.get(), pixels(config.width), pixels(config.height));
  set_minimum_size(window_.get(), minimum_);
  gtk_window_set_resizable(window_.get(), config.resizable);
  gtk_window_set_decorated(window_.get(), config.decorations);
  gtk_window_set_deletable(window_.get(), config.closable);
  gtk_window_set_focus_on_map(window_.get(), config.focus);
  if (parent != nullptr) gtk_window_set_transient_for(window_.get(), parent);
  gtk_window_set_modal(window_.get(), config.modal);
  if (parent != nullptr && config.modal) {
    gtk_window_set_type_hint(window_.get(), GDK_WINDOW_TYPE_HINT_DIALOG);
  }
  gtk_window_set_destroy_with_parent(window_.get(), parent != nullptr && config.modal);
  place(window_.get(), config, parent);
  set_initial_state(window_.get(), config);
  set_icon(icon);
  g_signal_connect(window_.get(), "realize", G_CALLBACK(on_realize), this);
  g_signal_connect(window_.get(), "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_.get(), "notify::is-active", G_CALLBACK(on_active_changed), this);
  g_signal_connect(window_.get(), "notify::scale-factor", G_CALLBACK(on_scale_changed), this);
  g_signal_connect(window_.get(), "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_.get(), "destroy", G_CALLBACK(on_destroy), this);
}

NativeWindow::~NativeWindow() {
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

void NativeWindow::set_content(GtkWidget* content) {
  gtk_container_add(GTK_CONTAINER(window_.get()), content);
  gtk_widget_show(content);
}

void NativeWindow::set_icon(GdkPixbuf* icon) { gtk_window_set_icon(window_.get(), icon); }

// The request goes out at once, not when the main loop next polls: whatever
// else the caller does first does not hold the window back.
void NativeWindow::show() {
  gtk_window_present(window_.get());
  gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(window_.get())));
}

void NativeWindow::close() { gtk_widget_destroy(GTK_WIDGET(window_.get())); }

void NativeWindow::minimize() { gtk_window_iconify(window_.get()); }

void NativeWindow::toggle_maximize() {
  if (gtk_window_is_maximized(window_.get())) {
    gtk_window_unmaximize(window_.get());
  } else {
    gtk_window_maximize(window_.get());
  }
}

void NativeWindow::set_fullscreen(bool fullscreen) {
  if (fullscreen) {
    gtk_window_fullscreen(window_.get());
  } else {
    gtk_window_unfullscreen(window_.get());
  }
}

util::Status NativeWindow::start_dragging() {
  if (!gtk_widget_get_visible(GTK_WIDGET(window_.get()))) {
    return util::Error{"window \"" + label_ + "\" is not shown"};
  }
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_.get())));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return util::Error{"no pointer to drag window \"" + label_ + "\" with"};
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_.get(), GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
  return util::ok_status();
}

// The minimum size gives way where the frame is smaller: it would otherwise
// push the window past the frame, and past the screen a frame is fitted to.
void NativeWindow::set_frame(const Rect& frame) {
  const int width = pixels(frame.width);
  const int height = pixels(frame.height - title_bar_height());
  set_minimum_size(window_.get(), minimum_, {width, height});
  gtk_window_move(window_.get(), static_cast<int>(std::lround(frame.x)),
                  static_cast<int>(std::lround(frame.y)));
  gtk_window_resize(window_.get(), width, height);
}

Rect NativeWindow::frame() const {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  gtk_window_get_position(window_.get(), &x, &y);
  gtk_window_get_size(window_.get(), &width, &height);
  return {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
          static_cast<double>(height + title_bar_height())};
}

// GTK leaves a title bar the window draws itself out of the sizes it takes
// and reports. Before the window is shown the bar has only its natural height.
int NativeWindow::title_bar_height() const {
  if (title_bar_ == nullptr || !gtk_widget_get_visible(title_bar_) ||
      !gtk_widget_get_child_visible(title_bar_)) {
    return 0;
  }
  if (gtk_widget_get_realized(title_bar_)) return gtk_widget_get_allocated_height(title_bar_);
  int minimum = 0;
  int natural = 0;
  gtk_widget_get_preferred_height(title_bar_, &minimum, &natural);
  return natural;
}

void NativeWindow::dress() {
  if (title_bar_ != nullptr) return;
  title_bar_ = gtk_header_bar_new();
  GtkHeaderBar* bar = GTK_HEADER_BAR(title_bar_);
  gtk_header_bar_set_show_close_button(bar, TRUE);
  std::string buttons = ":";
  for (const auto& [allowed, name] :
       {std::pair{minimizable_, "minimize"}, std::pair{maximizable_, "maximize"},
        std::pair{closable_, "close"}}) {
    if (!allowed) continue;
    if (buttons.size() > 1) buttons += ',';
    buttons += name;
  }
  gtk_header_bar_set_decoration_layout(bar, buttons.c_str());
  // An empty title widget: the window keeps its title for the task bar.
  gtk_header_bar_set_custom_title(bar, gtk_label_new(nullptr));
  gtk_widget_show_all(title_bar_);
  gtk_window_set_titlebar(window_.get(), title_bar_);
}

void NativeWindow::fit_within(const Rect& work_area) {
  int width = 0;
  int height = 0;
  gtk_window_get_default_size(window_.get(), &width, &height);
  gtk_window_set_default_size(window_.get(), std::min(width, pixels(work_area.width)),
                              std::min(height, pixels(work_area.height - title_bar_height())));
}

void NativeWindow::set_title_bar(GtkWidget* bar) {
  title_bar_ = bar;
  gtk_window_set_titlebar(window_.get(), title_bar_);
}

void NativeWindow::report(const WindowEvent& event) const {
  if (PlatformDelegate* delegate = host_.delegate()) delegate->on_window_event(label_, event);
}

gboolean NativeWindow::on_configure(GtkWidget*, GdkEvent*, gpointer self) {
  guarded("window configure", [&] {
    NativeWindow& window = window_of(self);
    const Rect frame = window.frame();
    const FrameChange change = window.frame_tracker_.update(frame);
    if (change.resized) {
      WindowEvent resized(WindowEvent::Kind::Resized);
      resized.size = {frame.width, frame.height};
      window.report(resized);
    }
    if (change.moved) {
      WindowEvent moved(WindowEvent::Kind::Moved);
      moved.position = {frame.x, frame.y};
      window.report(moved);
    }
  });
  return FALSE;
}

void NativeWindow::on_active_changed(GObject*, GParamSpec*, gpointer self) {
  guarded("window focus", [&] {
    NativeWindow& window = window_of(self);
    WindowEvent focused(WindowEvent::Kind::Focused);
    focused.focused = gtk_window_is_active(window.window_.get());
    window.report(focused);
  });
}

void NativeWindow::on_scale_changed(GObject*, GParamSpec*, gpointer self) {
  guarded("window scale", [&] {
    NativeWindow& window = window_of(self);
    WindowEvent scaled(WindowEvent::Kind::ScaleFactorChanged);
    scaled.scale_factor = gtk_widget_get_scale_factor(GTK_WIDGET(window.window_.get()));
    window.report(scaled);
  });
}

gboolean NativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  guarded("window close request",
          [&] { window_of(self).report(WindowEvent(WindowEvent::Kind::CloseRequested)); });
  return FALSE;
}

// The window manager's functions, where it reads them (X11's Motif hints):
// only windows that refuse some get a list.
void NativeWindow::on_realize(GtkWidget* widget, gpointer self) {
  guarded("window realize", [&] {
    const NativeWindow& window = window_of(self);
    if (window.minimizable_ && window.maximizable_ && window.closable_) return;
    int functions = GDK_FUNC_MOVE;
    if (window.resizable_) functions |= GDK_FUNC_RESIZE;
    if (window.minimizable_) functions |= GDK_FUNC_MINIMIZE;
    if (window.maximizable_) functions |= GDK_FUNC_MAXIMIZE;
    if (window.closable_) functions |= GDK_FUNC_CLOSE;
    gdk_window_set_functions(gtk_widget_get_window(widget), static_cast<GdkWMFunction>(functions));
  });
}

// The last thing the window does: the platform drops it, and with it this object.
void NativeWindow::on_destroy(GtkWidget*, gpointer self) {
  guarded("window destroy", [&] {
    NativeWindow& window = window_of(self);
    window.destroyed_ = true;
    window.report(WindowEvent(WindowEvent::Kind::Destroyed));
    Host& host = window.host_;
    const std::string label = window.label_;
    host.forget_window(label);
  });
}

}  // namespace shell::gtk
