/*
 * Implements the shell's Platform on top of a GTK application, keeping each window and its webview
 * together under one label in a single map, and serving as the Host that those windows and pages
 * report back to. The application's web context is made by a callback of the running application,
 * so creating a window fails until the loop is running. Contexts for windows with their own data
 * folder are made on first use and kept. Posted work goes through a MainQueue that is closed, and
 * the clock interrupted, once the loop returns or the platform is destroyed; a label lookup that
 * finds nothing gives the same "no window" error everywhere.
 */
#include "shell/gtk/gtk_platform.hpp"

#include <chrono>
#include <map>
#include <thread>

#include "shell/backend/platform.hpp"
#include "shell/gtk/application.hpp"
#include "shell/gtk/folder_icon.hpp"
#include "shell/gtk/g_ref.hpp"
#include "shell/gtk/main_queue.hpp"
#include "shell/gtk/monitors.hpp"
#include "shell/gtk/native_window.hpp"
#include "shell/gtk/page_title_bar.hpp"
#include "shell/gtk/page_view.hpp"
#include "shell/gtk/pixbuf_image.hpp"
#include "shell/gtk/system_opener.hpp"
#include "shell/gtk/web_context.hpp"
#include "shell/process_entry.hpp"

namespace shell::gtk {

namespace {

util::Error no_window(const std::string& label) { return {"no window labelled \"" + label + "\""}; }

// Each window holds one webview; both go by the window's label.
struct WindowParts {
  std::unique_ptr<NativeWindow> window;
  std::unique_ptr<PageView> page;
};

// Host is a private base, so only this class hands itself out as one; create_webview_window binds
// that reference from inside a member, where the private base is reachable.
class GtkPlatform final : public Platform, private Host {
 public:
  // The constructing thread is recorded as the main thread. application_ reads options_ here,
  // which works because options_ is declared, and so initialized, first.
  explicit GtkPlatform(GtkOptions options)
      : options_(std::move(options)),
        main_thread_(std::this_thread::get_id()),
        application_(options_.application_id, options_.arguments) {}

  ~GtkPlatform() override {
    // Covers a platform whose loop never ran; the windows are then destroyed with the queue
    // already closed.
    end_of_loop();
    windows_.clear();
  }

  void set_delegate(PlatformDelegate* delegate) override { delegate_ = delegate; }
  bool post_to_main(std::function<void()> task) override { return queue_.post(std::move(task)); }
  bool post_to_main_after(Clock::Duration delay, std::function<void()> task) override {
    // Rounding up keeps a delay from ever getting shorter, e.g. 1.2 ms becomes 2 ms; MainQueue
    // then clamps it to 0..G_MAXUINT.
    return queue_.post_after(std::chrono::ceil<std::chrono::milliseconds>(delay), std::move(task));
  }
  bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  std::shared_ptr<Clock> clock() override { return clock_; }

  // The first callback creates context_, and create_webview_window refuses until it has run. URL
  // and reopen events are dropped while no delegate is set.
  int run_event_loop(std::function<void()> on_ready) override {
    const int status = application_.run({
        [this] { context_ = make_web_context(options_, *this); },
        std::move(on_ready),
        [this](const std::vector<std::string>& urls) {
          if (delegate_ != nullptr) delegate_->on_open_urls(urls);
        },
        [this] {
          if (delegate_ != nullptr) delegate_->on_reopen();
        },
    });
    // From here on posting returns false.
    end_of_loop();
    return status;
  }

  void exit_event_loop(int status) override { application_.quit(status); }

  // The checks run in order (duplicate label, running loop, parent, opener) and each returns
  // before anything is built, so a failure leaves windows_ unchanged.
  util::Status create_webview_window(const WebviewWindowSpec& spec) override {
    const WindowConfig& config = spec.config;
    if (windows_.contains(config.label)) {
      return util::Error{"a window labelled \"" + config.label + "\" exists"};
    }
    if (!context_) return util::Error{"the event loop is not running"};
    GtkWindow* parent = nullptr;
    if (config.parent) {
      NativeWindow* found = native_window(*config.parent);
      if (found == nullptr) return no_window(*config.parent);
      parent = found->gtk();
    }
    // A window made for a page's request takes the view the engine made for it.
    GRef<WebKitWebView> adopted;
    if (spec.related_webview) {
      PageView* opener = page(*spec.related_webview);
      if (opener == nullptr) return no_window(*spec.related_webview);
      // Taking the view hands its reference over; a second request for the same opener then finds
      // none and fails.
      adopted = opener->take_window_in_making();
      if (!adopted) {
        return util::Error{"webview \"" + *spec.related_webview +
                           "\" is not asking for a new window"};
      }
    }
    Host& host = *this;
    WindowParts parts{
        std::make_unique<NativeWindow>(host, application_.gtk(), config, parent, icon_.get()),
        std::make_unique<PageView>(host, context_for(config), spec, std::move(adopted))};
    parts.window->set_content(parts.page->widget());
    // The custom title bar appears only when the location is shown or a cancel label is given.
    if (config.shows_page_location || config.cancel_label) {
      parts.window->set_title_bar(page_title_bar(parts.window->gtk(), parts.page->view(), config));
    }
    if (config.prevent_overflow) {
      // The child is fitted to its parent's monitor, otherwise to the monitor where the new, not
      // yet realized, window would open; if no monitor is found the frame stays as configured.
      const auto monitor = monitor_of_window(parent != nullptr ? parent : parts.window->gtk());
      if (monitor) parts.window->fit_within(monitor->work_area);
    }
    if (config.visible) parts.window->show();
    // An adopted view is not loaded here; only a freshly made one gets spec.url.
    if (!spec.related_webview) parts.page->load_soon(spec.url);
    // The window joins the map only after it is built, shown and loading, and the label check
    // above keeps keys unique.
    windows_.emplace(config.label, std::move(parts));
    return util::ok_status();
  }

  util::Status show_window(const std::string& window) override {
    return with_window(window, [](NativeWindow& w) { w.show(); });
  }
  util::Status close_window(const std::string& window) override {
    return with_window(window, [](NativeWindow& w) { w.close(); });
  }
  util::Status minimize_window(const std::string& window) override {
    return with_window(window, [](NativeWindow& w) { w.minimize(); });
  }
  util::Status toggle_maximize_window(const std::string& window) override {
    return with_window(window, [](NativeWindow& w) { w.toggle_maximize(); });
  }
  util::Status set_window_fullscreen(const std::string& window, bool fullscreen) override {
    return with_window(window, [&](NativeWindow& w) { w.set_fullscreen(fullscreen); });
  }
  util::Status start_window_dragging(const std::string& window) override {
    NativeWindow* found = native_window(window);
    if (found == nullptr) return no_window(window);
    // Unlike the with_window operations, the window's own status is passed on.
    return found->start_dragging();
  }
  util::Status set_window_frame(const std::string& window, const Rect& frame) override {
    return with_window(window, [&](NativeWindow& w) { w.set_frame(frame); });
  }
  util::Result<Rect> window_frame(const std::string& window) override {
    NativeWindow* found = native_window(window);
    if (found == nullptr) return no_window(window);
    return found->frame();
  }
  std::optional<Monitor> window_monitor(const std::string& window) override {
    NativeWindow* found = native_window(window);
    // A missing window yields no monitor rather than an error.
    if (found == nullptr) return std::nullopt;
    return monitor_of_window(found->gtk());
  }
  std::optional<Monitor> primary_monitor() override { return gtk::primary_monitor(); }
  util::Status dress_window(const std::string& window) override {
    return with_window(window, [](NativeWindow& w) { w.dress(); });
  }

  util::Status eval_script(const std::string& webview, const std::string& script) override {
    return with_page(webview, [&](PageView& p) { p.eval(script); });
  }
  util::Status deliver_event(const DocumentRef& document, std::uint64_t page_handler,
                             const Event& event) override {
    return with_page(document.webview,
                     [&](PageView& p) { p.deliver(document.document, page_handler, event); });
  }
  util::Status navigate(const std::string& webview, const std::string& url) override {
    return with_page(webview, [&](PageView& p) { p.load(url); });
  }
  util::Status reload(const std::string& webview) override {
    return with_page(webview, [](PageView& p) { p.reload(); });
  }

  void set_app_icon(const std::optional<Image>& icon) override {
    // Clearing the icon also clears GTK's default icon list. Windows that already exist are
    // updated in the loop below, and later ones receive icon_ when they are constructed.
    icon_ = icon ? pixbuf_of(*icon) : GRef<GdkPixbuf>();
    if (icon_) {
      gtk_window_set_default_icon(icon_.get());
    } else {
      gtk_window_set_default_icon_list(nullptr);
    }
    for (const auto& [label, parts] : windows_) parts.window->set_icon(icon_.get());
  }

  util::Result<Image> read_image(const std::string& path) override { return read_image_file(path); }

  util::Status set_folder_icon(const std::string& folder,
                               const std::optional<std::string>& image_file) override {
    return set_folder_custom_icon(folder, image_file);
  }

  util::Status open_with_system(const std::string& url) override {
    return open_with_default_handler(url);
  }

  // The successor must find the name free, or it would hand itself over to
  // this process and end. The engine's processes end with this one's
  // ordinary shutdown.
  util::Status relaunch() override {
    application_.release_name();
    if (util::Status started = start_process_again(); !started) return started;
    // Quits with status 0, and only after the successor started; a failed start returns its error
    // without quitting.
    application_.quit(0);
    return util::ok_status();
  }

 private:
  // Nothing posted runs from here on, and sleepers wake.
  void end_of_loop() {
    queue_.close();
    clock_->interrupt();
  }

  // --- Host ---
  PlatformDelegate* delegate() const override { return delegate_; }
  // A linear scan over the windows; it gives nullopt for a view that no window's page holds.
  std::optional<std::string> label_of(WebKitWebView* view) const override {
    for (const auto& [label, parts] : windows_) {
      if (parts.page->view() == view) return label;
    }
    return std::nullopt;
  }
  PageView* page(const std::string& label) const override {
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.page.get();
  }
  // Erasing destroys both the window and its page.
  void forget_window(const std::string& label) override { windows_.erase(label); }

  // The application's context, or the one of the window's data folder
  // (made at its first use, kept for the windows that use it later).
  WebKitWebContext* context_for(const WindowConfig& config) {
    if (!config.data_folder) return context_.get();
    auto found = folder_contexts_.find(*config.data_folder);
    // Two windows naming the same data folder share the context made for the first of them.
    if (found == folder_contexts_.end()) {
      found =
          folder_contexts_
              .emplace(*config.data_folder, make_web_context(options_, *this, config.data_folder))
              .first;
    }
    return found->second.get();
  }

  NativeWindow* native_window(const std::string& label) const {
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.window.get();
  }

  template <class Operation>
  util::Status with_window(const std::string& label, Operation operation) {
    NativeWindow* found = native_window(label);
    if (found == nullptr) return no_window(label);
    operation(*found);
    return util::ok_status();
  }

  template <class Operation>
  util::Status with_page(const std::string& label, Operation operation) {
    PageView* found = page(label);
    if (found == nullptr) return no_window(label);
    operation(*found);
    return util::ok_status();
  }

  // Members are destroyed in reverse order: windows_ goes first, while the contexts and the icon
  // it uses still exist.
  GtkOptions options_;
  std::thread::id main_thread_;
  Application application_;
  MainQueue queue_;
  std::shared_ptr<SystemClock> clock_ = std::make_shared<SystemClock>();
  PlatformDelegate* delegate_ = nullptr;
  GRef<WebKitWebContext> context_;
  std::map<std::string, GRef<WebKitWebContext>> folder_contexts_;
  GRef<GdkPixbuf> icon_;  // the application's, on every window
  std::map<std::string, WindowParts> windows_;
};

}  // namespace

std::unique_ptr<shell::Platform> make_gtk_platform(GtkOptions options) {
  return std::make_unique<GtkPlatform>(std::move(options));
}

}  // namespace shell::gtk
