/*
 * Implements the handle types as light objects holding a shared pointer to the AppCore and, for
 * windows and webviews, only a label. Lookups such as get_window or webview_labels read the core's
 * registry at the moment of the call, so a handle can outlive what it names. Platform work goes
 * through AppCore::on_main or call_on_main. These run the work at once on the main thread, or post
 * it there and block until it answers. Every copy shares the same core, so all of them see the
 * same windows, state and events.
 */
#include "shell/app.hpp"

#include <cstdio>

#include "shell/app_core.hpp"
#include "shell/named_thread.hpp"

namespace shell {

// --- Window ---

Window::Window(std::shared_ptr<AppCore> core, std::string label)
    : core_(std::move(core)), label_(std::move(label)) {}

// A copy of the registry's list at this moment; it is empty once the window has left the registry.
std::vector<std::string> Window::webview_labels() const {
  return core_->webviews_of_window(label_);
}

// Capturing by reference is enough: on_main waits for the main thread's answer before this frame
// returns.
util::Status Window::show() const {
  return core_->on_main([&](Platform& p) { return p.show_window(label_); });
}

util::Status Window::close() const {
  return core_->on_main([&](Platform& p) { return p.close_window(label_); });
}

util::Status Window::minimize() const {
  return core_->on_main([&](Platform& p) { return p.minimize_window(label_); });
}

util::Status Window::toggle_maximize() const {
  return core_->on_main([&](Platform& p) { return p.toggle_maximize_window(label_); });
}

util::Status Window::set_fullscreen(bool fullscreen) const {
  return core_->on_main([&](Platform& p) { return p.set_window_fullscreen(label_, fullscreen); });
}

util::Status Window::start_dragging() const {
  return core_->on_main([&](Platform& p) { return p.start_window_dragging(label_); });
}

util::Status Window::set_frame(const Rect& frame) const {
  return core_->on_main([&](Platform& p) { return p.set_window_frame(label_, frame); });
}

// Uses call_on_main directly because the answer is a Rect, while on_main carries only a status.
util::Result<Rect> Window::frame() const {
  return core_->handle().call_on_main<Rect>(
      [&]() -> util::Result<Rect> { return core_->platform().window_frame(label_); });
}

std::optional<Monitor> Window::monitor() const {
  auto monitor = core_->handle().call_on_main<std::optional<Monitor>>(
      [&]() -> util::Result<std::optional<Monitor>> {
        return core_->platform().window_monitor(label_);
      });
  // A dead event loop and a window on no monitor both come out as nullopt.
  return monitor ? *monitor : std::nullopt;
}

util::Status Window::dress() const {
  return core_->on_main([&](Platform& p) { return p.dress_window(label_); });
}

// --- Webview ---

Webview::Webview(std::shared_ptr<AppCore> core, std::string label)
    : core_(std::move(core)), label_(std::move(label)) {}

// Looked up afresh, so a webview whose window was destroyed yields nullopt.
std::optional<Window> Webview::window() const {
  const auto window = core_->window_of_webview(label_);
  if (!window) return std::nullopt;
  return Window(core_, *window);
}

util::Status Webview::eval(std::string script) const {
  return core_->on_main([&](Platform& p) { return p.eval_script(label_, script); });
}

util::Status Webview::navigate(std::string url) const {
  return core_->on_main([&](Platform& p) { return p.navigate(label_, url); });
}

util::Status Webview::reload() const {
  return core_->on_main([&](Platform& p) { return p.reload(label_); });
}

// --- WindowBuilder ---

WindowBuilder::WindowBuilder(std::shared_ptr<AppCore> core, WindowConfig config)
    : core_(std::move(core)), config_(std::move(config)) {}

WindowBuilder& WindowBuilder::hooks(WebviewHooks hooks) {
  hooks_ = std::move(hooks);
  return *this;
}

// The opener's label goes to create_window as the related webview, which also forbids the window a
// data folder of its own. The size is copied only when the request carries one: a request sized
// 400 by 300 with no position sets width 400 and height 300 and keeps the configured position.
WindowBuilder& WindowBuilder::opened_for(const NavigationRequest& request) {
  related_webview_ = request.webview;
  if (request.new_window) {
    if (const auto& size = request.new_window->size) {
      config_.width = size->width;
      config_.height = size->height;
    }
    if (request.new_window->position) config_.position = request.new_window->position;
  }
  return *this;
}

// The Window is made from the configured label only after the core has registered and built it; on
// failure the core's error is passed on unchanged.
util::Result<Window> WindowBuilder::build() {
  const util::Status created = core_->create_window(config_, std::move(hooks_), related_webview_);
  if (!created) return util::Error{created.error()};
  return Window(core_, config_.label);
}

// --- AppHandle ---

AppHandle::AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

// Present only if the webview is registered at this moment; the returned handle may still find it
// gone later.
std::optional<Webview> AppHandle::get_webview(std::string_view label) const {
  if (!core_->window_of_webview(label)) return std::nullopt;
  return Webview(core_, std::string(label));
}

std::optional<Window> AppHandle::get_window(std::string_view label) const {
  if (!core_->has_window(label)) return std::nullopt;
  return Window(core_, std::string(label));
}

std::vector<std::string> AppHandle::window_labels() const { return core_->window_labels(); }

// A reference into the core's configuration, which lives as long as some handle or the App holds
// the core.
const std::vector<WindowConfig>& AppHandle::window_configs() const {
  return core_->config().windows;
}

WindowBuilder AppHandle::window_builder(WindowConfig config) const {
  return WindowBuilder(core_, std::move(config));
}

std::optional<Monitor> AppHandle::primary_monitor() const {
  auto monitor =
      call_on_main<std::optional<Monitor>>([this]() -> util::Result<std::optional<Monitor>> {
        return core_->platform().primary_monitor();
      });
  return monitor ? *monitor : std::nullopt;
}

ManagedState& AppHandle::state() const { return core_->state(); }

util::Status AppHandle::emit(const std::string& name, const std::string& payload_json) const {
  return core_->emit(name, payload_json, std::nullopt);
}

// Same checks as emit, but page delivery is limited to listeners in the named webview; native
// listeners of the name are still called.
util::Status AppHandle::emit_to(const std::string& webview, const std::string& name,
                                const std::string& payload_json) const {
  return core_->emit(name, payload_json, webview);
}

ListenerId AppHandle::listen(std::string name, EventHandler handler) const {
  return core_->events().listen(std::move(name), std::move(handler));
}

ListenerId AppHandle::once(std::string name, EventHandler handler) const {
  return core_->events().once(std::move(name), std::move(handler));
}

void AppHandle::unlisten(ListenerId id) const { core_->events().unlisten(id); }

bool AppHandle::run_on_main(std::function<void()> task) const {
  return core_->run_on_main(std::move(task));
}

util::Result<Timer> AppHandle::run_on_main_after(Clock::Duration delay,
                                                 std::function<void()> task) const {
  return core_->run_on_main_after(delay, std::move(task));
}

bool AppHandle::is_main_thread() const { return core_->is_main_thread(); }

TaskPool& AppHandle::tasks() const { return core_->tasks(); }

Clock& AppHandle::clock() const { return core_->clock(); }

util::Status AppHandle::spawn_thread(std::string name,
                                     std::function<void(AppHandle app)> body) const {
  // The thread's lambda holds its own copy of this handle, which keeps the core alive for as long
  // as the thread runs.
  return spawn_named_thread(std::move(name), [app = *this, body = std::move(body)] { body(app); });
}

util::Status AppHandle::set_app_icon(std::optional<std::string> image_file) const {
  return core_->set_app_icon(std::move(image_file));
}

util::Status AppHandle::set_folder_icon(std::string folder,
                                        std::optional<std::string> image_file) const {
  return core_->on_main(
      [&](Platform& platform) { return platform.set_folder_icon(folder, image_file); });
}

util::Status AppHandle::open_with_system(const std::string& url) const {
  return core_->open_with_system(url);
}

void AppHandle::relaunch() const {
  // Posted with its own shared pointer to the core, so the task still has the core when it runs.
  // When posting fails, the relaunch does nothing.
  core_->run_on_main([core = core_] {
    if (const util::Status relaunched = core->platform().relaunch(); !relaunched) {
      std::fprintf(stderr, "%s\n", relaunched.error().c_str());
    }
  });
}

void AppHandle::exit(int status) const {
  core_->run_on_main([core = core_, status] { core->platform().exit_event_loop(status); });
}

}  // namespace shell
