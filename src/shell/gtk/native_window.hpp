#pragma once
// One top-level GTK window: built from a window definition, reporting its
// events to the shell under its label, and doing what the shell asks of it.
// Main thread only.

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "shell/geometry.hpp"
#include "shell/gtk/frame_tracker.hpp"
#include "shell/gtk/g_ref.hpp"
#include "shell/gtk/host.hpp"
#include "shell/window_config.hpp"
#include "util/result.hpp"

namespace shell::gtk {

class NativeWindow {
 public:
  struct Minimum {
    std::optional<double> width;
    std::optional<double> height;
  };

  // Applies `config` (the fields GTK can honour, see the .cpp); hidden until
  // `show`. `parent` (may be null) is the window it stays above; `icon` (may
  // be null) the application's icon.
  NativeWindow(Host& host, GtkApplication* app, const WindowConfig& config, GtkWindow* parent,
               GdkPixbuf* icon);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  GtkWindow* gtk() const { return window_.get(); }
  void set_content(GtkWidget* content);
  // null: the system's default icon.
  void set_icon(GdkPixbuf* icon);

  void show();
  // Destroys the window; the shell hears of it as Destroyed.
  void close();
  void minimize();
  void toggle_maximize();
  void set_fullscreen(bool fullscreen);
  // Moves the window with the pointer, as a press on a title bar does.
  util::Status start_dragging();
  // The frame is the whole window, its title bar included. Where the frame
  // is smaller than the window's minimum size, the minimum gives way to it.
  void set_frame(const Rect& frame);
  Rect frame() const;
  // A title bar with no title text and the buttons the window allows of
  // minimize, maximize and close. Nothing changes once the window has one.
  void dress();
  // A title bar of the caller's, before the window is first shown.
  void set_title_bar(GtkWidget* bar);
  // Before the window is first shown (and after its title bar is set): makes
  // its frame no larger than `work_area`.
  void fit_within(const Rect& work_area);

 private:
  static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_active_changed(GObject* object, GParamSpec* property, gpointer self);
  static void on_scale_changed(GObject* object, GParamSpec* property, gpointer self);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_realize(GtkWidget* widget, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  void report(const WindowEvent& event) const;
  int title_bar_height() const;

  Host& host_;
  std::string label_;
  GRef<GtkWindow> window_;
  FrameTracker frame_tracker_;
  Minimum minimum_;  // as configured
  GtkWidget* title_bar_ = nullptr;
  bool destroyed_ = false;
  bool resizable_;
  bool minimizable_;
  bool maximizable_;
  bool closable_;
};

}  // namespace shell::gtk
