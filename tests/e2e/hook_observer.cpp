/*
 * Test hooks, added only when the log variable names a file. Each hook writes one JSON line
 * through a shared Log, then acts on paths and queries the tests pick: refusing navigations,
 * cancelling a load by changing the fragment, opening or replacing new windows, and calling
 * window.open after a load. Work that must not run inside the engine's own call, such as
 * evaluating script or closing a window, is spawned on the task pool and finds its webview or
 * window again by label.
 */
#include "hook_observer.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace ume_e2e {

namespace {

using nlohmann::json;

constexpr const char* kLogVariable = "UME_E2E_HOOK_LOG";
constexpr const char* kSecondDataVariable = "UME_E2E_SECOND_DATA";

class Log {
 public:
  // Appends to the file; if it cannot be opened, file_ stays null and every write does nothing.
  explicit Log(const char* path) : file_(std::fopen(path, "a")) {}
  ~Log() {
    if (file_ != nullptr) std::fclose(file_);
  }
  void write(const json& entry) {
    if (file_ == nullptr) return;
    const std::string line = entry.dump() + "\n";
    std::fputs(line.c_str(), file_);
    // Flushed after each line so the tests can read the log while the application runs.
    std::fflush(file_);
  }

 private:
  std::FILE* file_;
};

const char* frame_name(shell::FrameKind frame) {
  switch (frame) {
    case shell::FrameKind::Main:
      return "main";
    case shell::FrameKind::Sub:
      return "sub";
    case shell::FrameKind::Unknown:
      break;
  }
  return "unknown";
}

json features_of(const shell::NavigationRequest& request) {
  // Both keys are always present, null unless the new-window request carries them; a size of 300
  // by 200 becomes "size":[300,200].
  json features = {{"size", nullptr}, {"position", nullptr}};
  if (!request.new_window) return features;
  if (const auto& size = request.new_window->size) features["size"] = {size->width, size->height};
  if (const auto& at = request.new_window->position) features["position"] = {at->x, at->y};
  return features;
}

shell::NewWindowVerdict open_window(shell::AppHandle& app,
                                    const shell::NavigationRequest& request) {
  const std::string path = request.url.pathname();
  if (path.starts_with("/popup")) {
    // One counter for the whole process, so labels run "opened-1", "opened-2", and so on.
    static int popups = 0;
    const std::string label = "opened-" + std::to_string(++popups);
    shell::WindowConfig config;
    config.label = label;
    config.title = "popup";
    auto built = app.window_builder(config).opened_for(request).build();
    // The verdict names the label only when the window was built; otherwise the request is
    // refused.
    return built ? shell::NewWindowVerdict::open(label) : shell::NewWindowVerdict::refuse();
  }
  if (path.starts_with("/second")) {
    shell::WindowConfig config;
    config.label = "second";
    config.title = "second window";
    // The window of the application's own loads the same origin's "/next?window=second", not the
    // requested address.
    config.url = request.url.origin() + "/next?window=second";
    config.width = 500;
    config.height = 400;
    config.parent = "main";
    config.modal = true;
    config.center = true;
    // The data folder is set only when the variable exists.
    if (const char* folder = std::getenv(kSecondDataVariable)) config.data_folder = folder;
    (void)app.window_builder(config).build();
    // The page's request is refused whether or not the build succeeded.
    return shell::NewWindowVerdict::refuse();
  }
  // The application's own handler decides the rest.
  return shell::NewWindowVerdict::allow();
}

std::map<std::string, std::string> query_parameters(const util::Url& url) {
  std::map<std::string, std::string> parameters;
  // Splits on "&" and each pair at its first "="; nothing is decoded, pairs without "=" are
  // dropped, and a repeated name keeps its first value because emplace does not overwrite.
  // "open=a%20b&x&features=" gives open "a%20b" and features "".
  const std::string query = url.query().value_or("");
  std::string_view rest = query;
  while (!rest.empty()) {
    const std::string_view pair = rest.substr(0, rest.find('&'));
    // The min keeps the last pair, with no "&" after it, from removing past the end.
    rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos) {
      parameters.emplace(pair.substr(0, equals), pair.substr(equals + 1));
    }
  }
  return parameters;
}

// A newer navigation that loads nothing: another fragment of the page shown.
void cancel_by_fragment(shell::AppHandle& app, const shell::NavigationRequest& request) {
  // Only a main-frame "/hang" whose query begins with "cancel" is cancelled.
  if (request.frame != shell::FrameKind::Main || request.url.pathname() != "/hang" ||
      !request.url.query().value_or("").starts_with("cancel")) {
    return;
  }
  // Once the request has left: not from inside the decision that lets it go.
  app.tasks().spawn([app, webview = request.webview] {
    if (const auto view = app.get_webview(webview)) (void)view->eval("location.hash = 'cancel';");
  });
}

// The engine counts a script the shell evaluates as a user's gesture, so the
// window opens as after a click.
void open_on_load(shell::AppHandle& app, const shell::PageLoad& load) {
  if (load.event != shell::PageLoadEvent::Finished) return;
  // Values are still percent-encoded here and decoded by the page's decodeURIComponent.
  auto parameters = query_parameters(load.url);
  if (!parameters.contains("open")) return;
  // json dump makes each value a quoted JavaScript string literal, so a quote in the query cannot
  // break the script; a missing "features" is inserted as an empty string.
  const std::string script = "window.opened = window.open(decodeURIComponent(" +
                             json(parameters["open"]).dump() + "), '_blank', decodeURIComponent(" +
                             json(parameters["features"]).dump() + "));";
  if (const auto webview = app.get_webview(load.webview)) (void)webview->eval(script);
}

}  // namespace

void add_hook_observer(shell::AppBuilder& builder) {
  const char* path = std::getenv(kLogVariable);
  // An unset or empty variable adds no hooks at all.
  if (path == nullptr || *path == '\0') return;
  auto log = std::make_shared<Log>(path);
  shell::WebviewHooks hooks;
  hooks.on_navigation = [log](shell::AppHandle& app, const shell::NavigationRequest& request) {
    log->write({{"kind", "navigation"},
                {"webview", request.webview},
                {"url", request.url.href()},
                {"frame", frame_name(request.frame)},
                {"redirect", request.is_redirect},
                {"gesture", request.user_gesture},
                {"type", static_cast<int>(request.type)}});
    // Checked before every other rule, so it holds in any frame of any webview.
    if (request.url.pathname().starts_with("/refused")) return shell::NavigationVerdict::Refuse;
    cancel_by_fragment(app, request);
    // Only a navigation of the webview labelled "second" to exactly "/close" goes on; all others
    // are allowed.
    if (request.webview != "second" || request.url.pathname() != "/close") {
      return shell::NavigationVerdict::Allow;
    }
    // Closed from elsewhere: not from inside the window's own decision.
    app.tasks().spawn([app] {
      if (const auto second = app.get_window("second")) (void)second->close();
    });
    return shell::NavigationVerdict::Refuse;
  };
  hooks.on_new_window = [log](shell::AppHandle& app, const shell::NavigationRequest& request) {
    json entry = {{"kind", "new-window"},
                  {"webview", request.webview},
                  {"url", request.url.href()},
                  {"gesture", request.user_gesture}};
    entry.update(features_of(request));
    log->write(entry);
    return open_window(app, request);
  };
  hooks.on_page_load = [log](shell::AppHandle& app, const shell::PageLoad& load) {
    const char* events[] = {"started", "finished", "failed", "abandoned"};
    log->write({{"kind", "page-load"},
                {"webview", load.webview},
                {"url", load.url.href()},
                {"event", events[static_cast<int>(load.event)]},
                {"error", load.error}});
    open_on_load(app, load);
  };
  hooks.on_window_event = [log](shell::AppHandle&, const std::string& window,
                                const shell::WindowEvent& event) {
    using Kind = shell::WindowEvent::Kind;
    // Other window events are not logged.
    if (event.kind != Kind::CloseRequested && event.kind != Kind::Destroyed) return;
    log->write({{"kind", "window"},
                {"window", window},
                {"event", event.kind == Kind::Destroyed ? "destroyed" : "close-requested"}});
  };
  // Installs all four hooks at once.
  builder.hooks(std::move(hooks));
}

}  // namespace ume_e2e
