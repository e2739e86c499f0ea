#include "lib/navigation_hooks.hpp"

#include "frame_navigation/sub_frame_decision.hpp"
#include "lib/open_externally.hpp"
#include "lib/url_classifier.hpp"
#include "load_watchdog/load_watchdog.hpp"
#include "main_window/main_webview_window.hpp"

namespace ume {

namespace {

constexpr const char* kPluginName = "external-navigation";
constexpr std::string_view kPopupLabelPrefix = "popup-";

// A page of the product site wherever it stands on the site; only asked about
// URLs the classifier let in and pages that have loaded.
bool is_site_url(const util::Url& url, std::string_view site_host) {
  return url.scheme() == "https" && url.host() == site_host;
}

// A sign-in popup stays on the identity provider's https pages (and its own
// empty page): everything the classifier would keep in the application is
// refused there.
bool popup_allows(shell::AppHandle& app, const util::Url& url, std::string_view site_host) {
  const std::string text = url.href();
  if (text == "about:blank") return true;
  if (classify_navigation_url(url, site_host) != NavigationVerdict::External) return false;
  if (url.scheme() == "https") return true;
  open_externally(app, text);
  return false;
}

// Every allowed main-window navigation disarms the watchdogs armed before it;
// one to the product site arms its own.
void note_main_window_navigation(shell::AppHandle& app, const util::Url& url,
                                 std::string_view site_host) {
  const auto state = app.state().get<SiteLoadState>();
  if (!state) return;
  const std::uint64_t generation = state->navigation_generation.fetch_add(1) + 1;
  if (is_site_url(url, site_host)) {
    arm_load_watchdog(app, *state, generation, std::string(site_host));
  }
}

bool on_top_level_navigation(shell::AppHandle& app, const shell::NavigationRequest& request,
                             std::string_view site_host) {
  if (request.webview.starts_with(kPopupLabelPrefix)) {
    return popup_allows(app, request.url, site_host);
  }
  switch (classify_navigation_url(request.url, site_host)) {
    case NavigationVerdict::Blocked:
      return false;
    case NavigationVerdict::External:
      open_externally(app, request.url.href());
      return false;
    case NavigationVerdict::InApp:
      break;
  }
  // Another fragment of the page shown loads nothing, so no load would disarm a watchdog.
  if (request.webview == kMainLabel && !request.same_document) {
    note_main_window_navigation(app, request.url, site_host);
  }
  return true;
}

// Frames inside a window's page are judged by scheme alone: a page of the
// product site may embed other sites without sending the window there.
bool sub_frame_allowed(shell::AppHandle& app, const util::Url& url) {
  const std::string text = url.href();
  switch (decide_sub_frame_navigation(text)) {
    case SubFrameDecision::Allow:
      return true;
    case SubFrameDecision::HandOver:
      open_externally(app, text);
      return false;
    case SubFrameDecision::Cancel:
      return false;
  }
  return false;
}

// A frame inside a window's page, in any window. about:srcdoc is only ever a
// frame's own document, and the engine does not say which frame goes there:
// at the top it would be an empty page that nothing can fill.
bool is_frame(const shell::NavigationRequest& request) {
  return request.frame == shell::FrameKind::Sub ||
         (request.frame == shell::FrameKind::Unknown && request.url.href() == "about:srcdoc");
}

shell::NavigationVerdict decide_navigation(shell::AppHandle& app,
                                           const shell::NavigationRequest& request,
                                           std::string_view site_host) {
  const bool allowed = is_frame(request) ? sub_frame_allowed(app, request.url)
                                         : on_top_level_navigation(app, request, site_host);
  return allowed ? shell::NavigationVerdict::Allow : shell::NavigationVerdict::Refuse;
}

// A navigation of the main window that ended without a document leaves the
// page it had on screen: nothing loads any more that a watchdog could wait for.
// The engine reports that end before a newer navigation's decision, so it
// never disarms the watchdog of the navigation that replaced it.
void on_site_page_load(shell::AppHandle& app, const shell::PageLoad& load,
                       std::string_view site_host) {
  if (load.webview != kMainLabel) return;
  const bool site_loaded =
      load.event == shell::PageLoadEvent::Finished && is_site_url(load.url, site_host);
  if (!site_loaded && load.event != shell::PageLoadEvent::Abandoned) return;
  const auto state = app.state().get<SiteLoadState>();
  if (!state) return;
  state->navigation_generation.fetch_add(1);
  if (!site_loaded) return;
  state->slow_load_attempts.store(0);
  state->site_loaded.store(true);
}

}  // namespace

util::Result<shell::Plugin> external_navigation_plugin(std::string site_host) {
  return shell::PluginBuilder(kPluginName)
      .hooks({.on_navigation =
                  [site_host](shell::AppHandle& app, const shell::NavigationRequest& request) {
                    return decide_navigation(app, request, site_host);
                  },
              .on_page_load =
                  [site_host](shell::AppHandle& app, const shell::PageLoad& load) {
                    on_site_page_load(app, load, site_host);
                  }})
      .build();
}

}  // namespace ume
