/*
 * Runs the setup hook's steps in a fixed order. The main window is built from its "main" entry
 * with the new-window and download handlers attached, then dressed, fitted to its monitor's work
 * area and shown. Next the update thread starts, the saved icon is restored (on the main thread
 * only), and deep-link listeners are registered. Only a failed main-window build stops the
 * sequence, and its error is returned.
 */
#include "lib/setup_app.hpp"

#include "lib/deep_link_forwarding.hpp"
#include "lib/download_policy.hpp"
#include "lib/new_window_handler.hpp"
#include "lib/window_chrome.hpp"
#include "main_window/main_webview_window.hpp"
#include "shell/plugins/deep_link.hpp"
#include "shell/process_entry.hpp"

namespace ume {

namespace {

// Only the main window's pages may open windows and download; the windows
// they open get neither handler.
shell::WebviewHooks main_window_hooks(const NavigationSettings& navigation) {
  // Each handler holds its own copy of the settings, so it stays valid long after setup returns.
  return {.on_new_window =
              [navigation](shell::AppHandle& app, const shell::NavigationRequest& request) {
                return handle_new_window(app, navigation, request);
              },
          .on_download =
              [navigation](shell::AppHandle& app, const shell::DownloadRequest& download) {
                return download_policy(app, navigation, download);
              }};
}

// Builds the main window from the configuration's entry "main", unless a main
// window exists already or the configuration has no such entry.
util::Status create_main_window(shell::AppHandle& app, const NavigationSettings& navigation) {
  // An existing main window counts as success and keeps whatever hooks it already has.
  if (main_webview_window(app)) return util::ok_status();
  const auto& entries = app.window_configs();
  const auto entry = std::find_if(entries.begin(), entries.end(), [](const shell::WindowConfig& c) {
    return c.label == kMainLabel;
  });
  // A configuration without a "main" entry is not an error; the rest of the setup still runs
  // without a main window.
  if (entry == entries.end()) return util::ok_status();
  auto built = app.window_builder(*entry).hooks(main_window_hooks(navigation)).build();
  if (!built) return util::Error{built.error()};
  return util::ok_status();
}

// The window takes its monitor's work area; without one it keeps its size.
void fit_to_work_area(const shell::Window& window) {
  const auto monitor = window.monitor();
  // A zero or negative work area would give an empty frame, so the window keeps its configured
  // size.
  if (!monitor || monitor->work_area.width <= 0 || monitor->work_area.height <= 0) return;
  (void)window.set_frame(monitor->work_area);
}

void prepare_main_window(shell::AppHandle& app) {
  const auto main = main_webview_window(app);
  if (!main) return;
  // Dressed while still hidden, so the title bar is in place before the first show.
  dress_window(main->window);
  fit_to_work_area(main->window);
  (void)main->window.show();
}

void start_update_thread(const shell::AppHandle& app, const SetupSteps& steps) {
  // An empty scheduler is skipped, and no update thread starts.
  if (!steps.update_scheduler) return;
  const util::Status started = app.spawn_thread(kUpdateThreadName, steps.update_scheduler);
  // Unlike a failed main-window build, a thread that cannot start ends the process instead of
  // being returned.
  if (!started) shell::exit_fatal("the auto-update thread must spawn: " + started.error());
}

void listen_for_deep_links(shell::AppHandle& app) {
  app.listen(std::string(shell::plugins::kNewUrlEvent),
             [app](const shell::Event& event) mutable { forward_opened_deep_links(app, event); });
  // The initial links are forwarded on the first ready event only, while new URLs are forwarded on
  // every event.
  app.once(kDeepLinkReadyEvent,
           [app](const shell::Event& event) mutable { forward_initial_deep_links(app, event); });
}

}  // namespace

util::Status setup_app(shell::AppHandle& app, const SetupSteps& steps,
                       const NavigationSettings& navigation) {
  if (const util::Status created = create_main_window(app, navigation); !created) return created;
  prepare_main_window(app);
  start_update_thread(app, steps);
  // Skipped when the step is empty, and also when setup is not running on the main thread.
  if (steps.restore_saved_app_icon && app.is_main_thread()) steps.restore_saved_app_icon(app);
  listen_for_deep_links(app);
  return util::ok_status();
}

}  // namespace ume
