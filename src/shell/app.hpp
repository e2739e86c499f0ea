#pragma once
// The running application as the application's code sees it: a copyable,
// thread-safe handle to windows, webviews, managed state, events, the main
// thread and the task pool. Releasing a handle closes nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/clock.hpp"
#include "shell/event_registry.hpp"
#include "shell/geometry.hpp"
#include "shell/managed_state.hpp"
#include "shell/navigation.hpp"
#include "shell/one_answer.hpp"
#include "shell/task_pool.hpp"
#include "shell/timer.hpp"
#include "shell/webview_hooks.hpp"
#include "shell/window_config.hpp"
#include "util/result.hpp"
#include "util/url.hpp"

namespace shell {

class AppCore;
class AppHandle;

inline constexpr const char* kEventLoopGone = "the event loop is not running";

// A window by label. Methods are safe from any thread: away from the main
// thread they wait for the main thread to carry them out.
class Window {
 public:
  Window(std::shared_ptr<AppCore> core, std::string label);
  const std::string& label() const { return label_; }
  std::vector<std::string> webview_labels() const;
  // Shows the window and brings it forward: un-minimised, raised, focused.
  util::Status show() const;
  util::Status close() const;
  util::Status minimize() const;
  util::Status toggle_maximize() const;
  util::Status set_fullscreen(bool fullscreen) const;
  util::Status start_dragging() const;
  // The whole window, title bar included; a minimum size larger than the
  // frame gives way to it.
  util::Status set_frame(const Rect& frame) const;
  util::Result<Rect> frame() const;
  std::optional<Monitor> monitor() const;
  util::Status dress() const;

 private:
  std::shared_ptr<AppCore> core_;
  std::string label_;
};

// A webview by label; thread rules as for Window.
class Webview {
 public:
  Webview(std::shared_ptr<AppCore> core, std::string label);
  const std::string& label() const { return label_; }
  // The window that holds it; nullopt once it is gone.
  std::optional<Window> window() const;
  util::Status eval(std::string script) const;
  util::Status navigate(std::string url) const;
  util::Status reload() const;

 private:
  std::shared_ptr<AppCore> core_;
  std::string label_;
};

// Builds a window with its webview (both take the configuration's label).
class WindowBuilder {
 public:
  WindowBuilder(std::shared_ptr<AppCore> core, WindowConfig config);
  // The window's own hook set, called after the application's and the
  // plugins' (webview_hooks.hpp); its window events include the window's
  // closing (CloseRequested, Destroyed).
  WindowBuilder& hooks(WebviewHooks hooks);
  // Makes the window for a page's new-window request (answer the request
  // with NewWindowVerdict::open and this label): the webview shares the
  // opener's engine configuration and website data, the engine loads the
  // requested page in it, and the request's features become the window's
  // inner size and position. Change them after this call through `config`.
  WindowBuilder& opened_for(const NavigationRequest& request);
  WindowConfig& config() { return config_; }
  // Any thread. Fails when the label is taken, the parent is unknown, the
  // data folder is not absolute, or the platform refuses.
  util::Result<Window> build();

 private:
  std::shared_ptr<AppCore> core_;
  WindowConfig config_;
  WebviewHooks hooks_;
  std::optional<std::string> related_webview_;
};

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<AppCore> core);

  std::optional<Webview> get_webview(std::string_view label) const;
  std::optional<Window> get_window(std::string_view label) const;
  // The labels of the open windows, in the order of their labels.
  std::vector<std::string> window_labels() const;
  const std::vector<WindowConfig>& window_configs() const;
  WindowBuilder window_builder(WindowConfig config) const;
  std::optional<Monitor> primary_monitor() const;

  ManagedState& state() const;

  // Any thread. The payload is JSON text; every native listener of the name is
  // called on this thread, and every page listening is reached on the main thread.
  util::Status emit(const std::string& name, const std::string& payload_json) const;
  util::Status emit_to(const std::string& webview, const std::string& name,
                       const std::string& payload_json) const;
  ListenerId listen(std::string name, EventHandler handler) const;
  ListenerId once(std::string name, EventHandler handler) const;
  void unlisten(ListenerId id) const;

  // Any thread: at once on the main thread, otherwise posted to it. false,
  // with the task dropped, once the event loop has ended.
  bool run_on_main(std::function<void()> task) const;
  // Any thread: runs `task` on the main thread once `delay` has passed on the
  // clock; kEventLoopGone once the loop has ended.
  util::Result<Timer> run_on_main_after(Clock::Duration delay, std::function<void()> task) const;
  // Any thread. False for every thread once the application is gone.
  bool is_main_thread() const;
  TaskPool& tasks() const;
  // Any thread: the time threads go by. A sleep on it ends when the event loop does.
  Clock& clock() const;
  // Any thread: starts a detached thread named `name` (cut to 15 bytes) that
  // runs `body` with a handle of its own. The process may end while it runs;
  // after the event loop, its calls to the main thread answer kEventLoopGone.
  util::Status spawn_thread(std::string name, std::function<void(AppHandle app)> body) const;

  // Any thread. The running application's icon on every window, present and
  // future: from an image file (fails when it is no readable image, and then
  // changes nothing), or with nullopt back to the default icon.
  util::Status set_app_icon(std::optional<std::string> image_file) const;
  // Any thread. The icon a file manager shows for `folder` (GTK: GIO's
  // metadata::custom-icon): the image file, or with nullopt none. Fails where
  // the file system keeps no such metadata.
  util::Status set_folder_icon(std::string folder, std::optional<std::string> image_file) const;

  // Any thread: hands a URL to the system's default handler.
  util::Status open_with_system(const std::string& url) const;
  // Starts a new process of the application and ends this one's event loop
  // with status 0; when the new process cannot start, says why on standard
  // error and goes on.
  void relaunch() const;
  // Ends the event loop with this exit status.
  void exit(int status) const;

  // Any thread: runs `work` on the main thread and waits for its result.
  template <class R>
  util::Result<R> call_on_main(std::function<util::Result<R>()> work) const {
    if (is_main_thread()) return work();
    OneAnswer<util::Result<R>> answer;
    run_on_main([work = std::move(work), sender = answer.sender()] { sender.send(work()); });
    auto result = answer.receive();
    if (!result) return util::Error{kEventLoopGone};
    return std::move(*result);
  }

 private:
  std::shared_ptr<AppCore> core_;
};

}  // namespace shell
