/*
 * Opens web, mail and telephone URLs with the system handler, after parsing each URL and checking
 * its scheme against a fixed list. The `open` command reads its `path` argument and goes through
 * the same check as open_url. The page script runs in the main frame only. It wraps the JS body in
 * a function that holds the page API name as a constant. On clicks of target=_blank links matching
 * the pattern, it cancels the default and invokes plugin:shell|open.
 */
#include "shell/plugins/opener.hpp"

#include <algorithm>
#include <array>

#include "shell/app.hpp"
#include "shell/bridge_script.hpp"
#include "shell/command_args.hpp"

namespace shell::plugins {

namespace {

// This list is what decides. The page script's regular expression only picks which clicks get sent
// here.
constexpr std::array<std::string_view, 4> kOpenableSchemes = {"http", "https", "mailto", "tel"};

// Completed by link_click_script with the page API's name. The API comes
// from the bridge's script world, whose scripts the engine runs in no
// promised order with this one: it is looked up at the click.
constexpr std::string_view kLinkClickScript = R"JS(
  const openable = /^(https?:|mailto:|tel:)/i;
  const listen = () => document.body.addEventListener('click', (event) => {
    const link = event.target instanceof Element ? event.target.closest('a') : null;
    if (!link || link.target !== '_blank' || !openable.test(link.href)) return;
    const api = window[API];
    if (!api) return;
    event.preventDefault();
    api.invoke('plugin:shell|open', { path: link.href });
  });
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', listen, { once: true });
  } else {
    listen();
  }
)JS";

std::string link_click_script(std::string_view page_api_name) {
  // The name is inserted as a JS string literal. The whole script is a function called at once, so
  // API and listen stay out of the page's globals.
  return "(() => {\n  const API = " + js_string_literal(page_api_name) + ";" +
         std::string(kLinkClickScript) + "})();\n";
}

void open_command(AppHandle& app, InvokeRequest request) {
  auto path = string_arg(request, "path");
  if (!path) {
    request.responder.reject(path.error());
    return;
  }
  // A rejection carries open_url's error text. That text names the URL and, for a refused scheme,
  // the scheme.
  const util::Status opened = open_url(app, *path);
  if (opened) {
    request.responder.resolve(nullptr);
  } else {
    request.responder.reject(opened.error());
  }
}

}  // namespace

util::Status open_url(AppHandle& app, std::string_view text) {
  const auto url = util::parse_url(text);
  if (!url) return util::Error{"cannot open \"" + std::string(text) + "\": not a URL"};
  if (std::find(kOpenableSchemes.begin(), kOpenableSchemes.end(), url->scheme()) ==
      kOpenableSchemes.end()) {
    return util::Error{"cannot open \"" + std::string(text) + "\": the scheme \"" + url->scheme() +
                       "\" is not allowed"};
  }
  // The parsed URL's href is handed over, not the caller's text.
  return app.open_with_system(url->href());
}

util::Result<Plugin> opener_plugin(std::string_view page_api_name) {
  return PluginBuilder(std::string(kOpenerName))
      .page_script(link_click_script(page_api_name), true)
      .command("open", open_command)
      .build();
}

}  // namespace shell::plugins
