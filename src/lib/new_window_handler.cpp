/*
 * Decides each new-window request from a main-window page. Sign-in hosts are checked first and
 * open a native popup, placed inside the work area of the main window's monitor. Other URLs go
 * through the URL classifier: external ones are handed to the system opener and refused, and
 * in-app print paths open a centred, fixed-size print window that is dressed before it is shown.
 * Every window starts from about:blank with the request attached. Blocked URLs and in-app pages
 * that are not print pages get no window.
 */
#include "lib/new_window_handler.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "lib/open_externally.hpp"
#include "lib/popup_position.hpp"
#include "lib/url_classifier.hpp"
#include "lib/window_chrome.hpp"
#include "main_window/main_webview_window.hpp"

namespace ume {

namespace {

constexpr const char* kUntitled = "ume";
constexpr std::string_view kPrintPathPrefix = "/print/";
constexpr double kPrintWidth = 900;
constexpr double kPrintHeight = 1000;

// One counter for popups and print windows together. fetch_add keeps the numbers distinct across
// threads, and a number is spent before the build, so a failed build leaves a gap (for example
// popup-0, print-1, popup-2).
std::atomic<std::uint32_t> window_number_counter{0};

std::string next_window_label(std::string_view kind) {
  return std::string(kind) + std::to_string(window_number_counter.fetch_add(1));
}

// Checked before the classifier, to which these hosts are external.
bool is_sign_in_page(const util::Url& url, const NavigationSettings& settings) {
  // Only https URLs with a host can match. An http URL on a sign-in host falls through to the
  // classifier.
  if (url.scheme() != "https" || !url.host()) return false;
  return std::ranges::find(settings.sign_in_popup_hosts, *url.host()) !=
         settings.sign_in_popup_hosts.end();
}

// Matches on the path alone, so the caller must already have found the URL to be in the
// application, as handle_new_window does.
bool is_print_page(const util::Url& url) {
  return (url.scheme() == "https" || url.scheme() == "http") &&
         url.pathname().starts_with(kPrintPathPrefix);
}

// The monitor of the main window, else the main display's.
std::optional<shell::Monitor> popup_monitor(const shell::AppHandle& app) {
  if (const auto main = main_webview_window(app)) {
    if (auto monitor = main->window.monitor()) return monitor;
  }
  return app.primary_monitor();
}

// The window starts empty; the engine loads the requested page into it.
shell::WindowBuilder builder_for(const shell::AppHandle& app, std::string label,
                                 const shell::NavigationRequest& request) {
  shell::WindowConfig config;
  config.label = std::move(label);
  config.url = "about:blank";
  shell::WindowBuilder builder = app.window_builder(std::move(config));
  builder.opened_for(request);
  return builder;
}

enum class Chrome { Native, Dressed };

// A dressed window is built hidden and shown once dressed: its title bar must
// be there before it is first shown, or it loses its place on the screen.
shell::NewWindowVerdict build(shell::WindowBuilder& builder, const char* kind, Chrome chrome) {
  // Taken before the build so that the verdict can name the window that was opened.
  std::string label = builder.config().label;
  // Native windows are shown by the build itself. Dressed windows start hidden and are shown
  // below, after dressing.
  builder.config().visible = chrome == Chrome::Native;
  const auto built = builder.build();
  if (!built) {
    // A failed build is logged and refused, so the page gets no window, and its label number stays
    // spent.
    std::fprintf(stderr, "%s window failed: %s\n", kind, built.error().c_str());
    return shell::NewWindowVerdict::refuse();
  }
  if (chrome == Chrome::Dressed) {
    dress_window(*built);
    (void)built->show();
  }
  return shell::NewWindowVerdict::open(std::move(label));
}

shell::NewWindowVerdict open_sign_in_popup(const shell::AppHandle& app,
                                           const shell::NavigationRequest& request) {
  shell::WindowBuilder builder = builder_for(app, next_window_label("popup-"), request);
  shell::WindowConfig& config = builder.config();
  // The popup's title is its host, or "ume" for a URL without a host.
  config.title = request.url.host().value_or(kUntitled);
  const shell::WindowFeatures features = request.new_window.value_or(shell::WindowFeatures{});
  // The popup is moved only when the page gave both a size and a position; otherwise the shell
  // places it. For example, x 1800 with width 500 on a work area at x 0 and 1920 wide becomes x
  // 1420.
  if (features.size && features.position) {
    if (const auto monitor = popup_monitor(app)) {
      config.position = clamp_to_work_area(*features.position, *features.size, monitor->work_area);
    }
  }
  return build(builder, "sign-in popup", Chrome::Native);
}

shell::NewWindowVerdict open_print_window(const shell::AppHandle& app,
                                          const shell::NavigationRequest& request) {
  shell::WindowBuilder builder = builder_for(app, next_window_label("print-"), request);
  shell::WindowConfig& config = builder.config();
  config.title = kUntitled;
  config.width = kPrintWidth;
  config.height = kPrintHeight;
  // A requested position would win over centring.
  config.position.reset();
  config.center = true;
  return build(builder, "print", Chrome::Dressed);
}

}  // namespace

shell::NewWindowVerdict handle_new_window(shell::AppHandle& app, const NavigationSettings& settings,
                                          const shell::NavigationRequest& request) {
  // Sign-in hosts come first because the classifier would call them External and send them to the
  // system browser.
  if (is_sign_in_page(request.url, settings)) return open_sign_in_popup(app, request);
  switch (classify_navigation_url(request.url, settings.site_host)) {
    case NavigationVerdict::External:
      open_externally(app, request.url.href());
      return shell::NewWindowVerdict::refuse();
    case NavigationVerdict::InApp:
      if (is_print_page(request.url)) return open_print_window(app, request);
      // An in-app page that is not a print page never opens a second window.
      return shell::NewWindowVerdict::refuse();
    case NavigationVerdict::Blocked:
      break;
  }
  // Blocked URLs, and any verdict that falls out of the switch, are refused without opening
  // anything.
  return shell::NewWindowVerdict::refuse();
}

}  // namespace ume
