/*
 * Holds what every handle shares: the configuration, the builder's parts, the platform, the task
 * pool, the invoke key, the event registry, and a registry of windows and their webviews guarded
 * by registry_mutex_. As the platform's delegate, the core receives navigations, responses,
 * downloads, window events, IPC and asset requests. It routes each one through the hook chain of
 * the webview's window or to the command dispatcher. Other threads reach the platform through
 * PlatformLease. shut_down, run from ~App on the main thread, waits until no lease is held before
 * destroying the platform.
 */
#include "shell/app_core.hpp"

#include <cstdio>
#include <filesystem>

#include "shell/bridge_script.hpp"
#include "shell/core_commands.hpp"
#include "shell/embedded_assets.hpp"

namespace shell {

namespace {

// A key "plugin:<plugin>|<command>"; nullopt for the application's own commands.
struct PluginCommand {
  // Both views point into the key they were split from, so that key must outlive them.
  std::string_view plugin;
  std::string_view command;
};

// For example, "plugin:sql|load" gives sql and load, "plugin:sql" gives sql with an empty command,
// and "greet" gives nullopt.
std::optional<PluginCommand> split_plugin_command(std::string_view key) {
  constexpr std::string_view kPrefix = "plugin:";
  if (!key.starts_with(kPrefix)) return std::nullopt;
  key.remove_prefix(kPrefix.size());
  const std::size_t bar = key.find('|');
  if (bar == std::string_view::npos) return PluginCommand{key, {}};
  return PluginCommand{key.substr(0, bar), key.substr(bar + 1)};
}

// "index.html" and other relative addresses name embedded files.
util::Result<std::string> start_url(const std::string& configured) {
  static const util::Url asset_root =
      *util::parse_url(std::string(kAssetScheme) + "://" + std::string(kAssetSchemeHost) + "/");
  // Relative addresses resolve against the asset root, so "index.html" becomes that origin's
  // /index.html, while an absolute URL keeps its own origin.
  auto url = util::parse_url(configured, &asset_root);
  if (!url) return util::Error{"window URL \"" + configured + "\": " + url.error()};
  return url->href();
}

}  // namespace

// Counts the calls under way, so that the main thread lets go of the platform
// only when none is.
class AppCore::PlatformLease {
 public:
  // Reads the pointer and counts itself under the same mutex that shut_down holds while moving the
  // platform out. A lease therefore either sees null and counts nothing, or keeps shut_down
  // waiting.
  explicit PlatformLease(const AppCore& core) : core_(core) {
    std::lock_guard lock(core_.lease_mutex_);
    platform_ = core_.platform_.get();
    if (platform_ != nullptr) ++core_.leases_;
  }
  ~PlatformLease() {
    if (platform_ == nullptr) return;
    std::lock_guard lock(core_.lease_mutex_);
    if (--core_.leases_ == 0) core_.leases_ended_.notify_all();
  }
  PlatformLease(const PlatformLease&) = delete;
  PlatformLease& operator=(const PlatformLease&) = delete;

  explicit operator bool() const { return platform_ != nullptr; }
  Platform* operator->() const { return platform_; }

 private:
  const AppCore& core_;
  Platform* platform_ = nullptr;
};

// clock_ is initialised from platform_, so platform_ must stay declared before clock_ to be set
// when it is read.
AppCore::AppCore(ShellConfig config, AppParts parts, std::unique_ptr<Platform> platform,
                 std::unique_ptr<TaskPool> tasks, std::string invoke_key)
    : config_(std::move(config)),
      parts_(std::move(parts)),
      platform_(std::move(platform)),
      clock_(platform_->clock()),
      tasks_(std::move(tasks)),
      invoke_key_(std::move(invoke_key)) {
  platform_->set_delegate(this);
}

int AppCore::run() {
  // The callback runs once the loop is ready: the default icon is set before the setup hook, and a
  // failing setup ends the loop with status 101.
  return platform_->run_event_loop([this] {
    if (config_.default_icon) platform_->set_app_icon(config_.default_icon);
    if (!parts_.setup) return;
    AppHandle app = handle();
    const util::Status setup = parts_.setup(app);
    if (!setup) {
      std::fprintf(stderr, "Failed to setup app: %s\n", setup.error().c_str());
      platform_->exit_event_loop(101);
    }
  });
}

void AppCore::shut_down() {
  platform_->set_delegate(nullptr);
  // The hooks, handlers and listeners may hold AppHandles, and through them the core itself;
  // dropping them here lets the core be freed.
  parts_.plugins.clear();
  parts_.hooks.clear();
  parts_.command_handler = nullptr;
  parts_.setup = nullptr;
  parts_.on_reopen = nullptr;
  events_.clear();
  {
    std::lock_guard lock(registry_mutex_);
    windows_.clear();
    webview_windows_.clear();
  }
  std::unique_ptr<Platform> released;  // and destroyed here, on the main thread
  {
    std::unique_lock lock(lease_mutex_);
    // Waits for calls holding a lease to finish. Moving the platform out under the lock makes
    // later leases find it gone, and the platform is destroyed when released leaves scope, after
    // the lock is let go.
    leases_ended_.wait(lock, [&] { return leases_ == 0; });
    released = std::move(platform_);
  }
}

bool AppCore::is_main_thread() const {
  const PlatformLease platform(*this);
  return platform && platform->is_main_thread();
}

bool AppCore::run_on_main(std::function<void()> task) {
  // On the main thread the task runs inline. Elsewhere it is posted, and false means the platform
  // is gone or refused the post.
  if (is_main_thread()) {
    task();
    return true;
  }
  const PlatformLease platform(*this);
  return platform && platform->post_to_main(std::move(task));
}

util::Result<Timer> AppCore::run_on_main_after(Clock::Duration delay, std::function<void()> task) {
  // arm yields the Timer handed back and the callable posted to fire later; if posting fails, the
  // timer is dropped and the caller gets kEventLoopGone.
  auto [timer, fire] = Timer::arm(std::move(task));
  const PlatformLease platform(*this);
  if (!platform || !platform->post_to_main_after(delay, std::move(fire))) {
    return util::Error{kEventLoopGone};
  }
  return timer;
}

util::Status AppCore::open_with_system(const std::string& url) {
  const PlatformLease platform(*this);
  if (!platform) return util::Error{kEventLoopGone};
  return platform->open_with_system(url);
}

util::Status AppCore::on_main(std::function<util::Status(Platform&)> operation) {
  // The operation uses platform_ without a lease because it runs on the main thread, where the
  // platform is also released.
  return handle().call_on_main<util::Unit>(
      [this, operation = std::move(operation)] { return operation(*platform_); });
}

bool AppCore::has_window(std::string_view label) const {
  std::lock_guard lock(registry_mutex_);
  return windows_.contains(label);
}

std::vector<std::string> AppCore::window_labels() const {
  std::lock_guard lock(registry_mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, record] : windows_) labels.push_back(label);
  return labels;
}

std::optional<std::string> AppCore::window_of_webview(std::string_view webview) const {
  std::lock_guard lock(registry_mutex_);
  const auto found = webview_windows_.find(webview);
  if (found == webview_windows_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> AppCore::webviews_of_window(std::string_view window) const {
  std::lock_guard lock(registry_mutex_);
  const auto found = windows_.find(window);
  if (found == windows_.end()) return {};
  return found->second.webviews;
}

bool AppCore::is_isolated_window(std::string_view window) const {
  std::lock_guard lock(registry_mutex_);
  const auto found = windows_.find(window);
  return found != windows_.end() && found->second.isolated;
}

// Copies the window's own hook set and isolation flag under the lock, then builds the chain
// outside it. An isolated window hears only its own hooks, and an unknown window gets the
// application's and plugins' hooks with no own set.
HookChain AppCore::hooks_of_window(std::string_view window) const {
  std::shared_ptr<const WebviewHooks> own;
  bool isolated = false;
  {
    std::lock_guard lock(registry_mutex_);
    if (const auto found = windows_.find(window); found != windows_.end()) {
      own = found->second.hooks;
      isolated = found->second.isolated;
    }
  }
  if (isolated) return HookChain({}, {}, std::move(own));
  return HookChain(parts_.hooks, parts_.plugins, std::move(own));
}

HookChain AppCore::hooks_of_webview(std::string_view webview) const {
  const auto window = window_of_webview(webview);
  return hooks_of_window(window ? std::string_view(*window) : std::string_view());
}

// Isolated windows get no scripts at all, not even the bridge. Other windows get the bridge, bound
// to the window's label and the invoke key, followed by every plugin's scripts in plugin order.
std::vector<PageScript> AppCore::page_scripts_for(const WindowConfig& config) const {
  if (config.isolated) return {};
  std::vector<PageScript> scripts = {
      {bridge_script(config_.page_api_name, invoke_key_, config.label), false,
       ScriptWorld::Bridge}};
  for (const Plugin& plugin : parts_.plugins) {
    scripts.insert(scripts.end(), plugin.page_scripts.begin(), plugin.page_scripts.end());
  }
  return scripts;
}

util::Status AppCore::check_new_window(const WindowConfig& config,
                                       const std::optional<std::string>& related_webview) const {
  const std::string& label = config.label;
  // The parent must already be registered. A data folder must be absolute and is refused for a
  // window opened for a page's request.
  if (config.parent && !has_window(*config.parent)) {
    return util::Error{"no window labelled \"" + *config.parent + "\" to be the parent of \"" +
                       label + "\""};
  }
  if (config.data_folder) {
    if (!std::filesystem::path(*config.data_folder).is_absolute()) {
      return util::Error{"the data folder of window \"" + label + "\" is not an absolute path: \"" +
                         *config.data_folder + "\""};
    }
    if (related_webview) {
      return util::Error{"window \"" + label +
                         "\" opens a page's request and shares its opener's website data: it "
                         "cannot have a data folder of its own"};
    }
  }
  return util::ok_status();
}

util::Status AppCore::create_window(const WindowConfig& config, WebviewHooks hooks,
                                    std::optional<std::string> related_webview) {
  // Checks that need no main thread run first; the label's uniqueness is checked on the main
  // thread under the lock, just before registering.
  auto url = start_url(config.url);
  if (!url) return util::Error{url.error()};
  if (const util::Status valid = check_new_window(config, related_webview); !valid) return valid;
  return on_main([&](Platform& platform) -> util::Status {
    // Registered first: the platform may report events of the window while it builds it.
    {
      std::lock_guard lock(registry_mutex_);
      if (windows_.contains(config.label) || webview_windows_.contains(config.label)) {
        return util::Error{"a window labelled \"" + config.label + "\" already exists"};
      }
      windows_.emplace(config.label,
                       WindowRecord{{config.label},
                                    std::make_shared<const WebviewHooks>(std::move(hooks)),
                                    config.isolated});
      webview_windows_.emplace(config.label, config.label);
    }
    WebviewWindowSpec spec{config, *url, page_scripts_for(config), true, related_webview};
    const util::Status created = platform.create_webview_window(spec);
    if (!created) {
      std::lock_guard lock(registry_mutex_);
      windows_.erase(config.label);
      webview_windows_.erase(config.label);
    }
    return created;
  });
}

util::Status AppCore::set_app_icon(std::optional<std::string> image_file) {
  return on_main([&](Platform& platform) -> util::Status {
    if (!image_file) {
      platform.set_app_icon(config_.default_icon);
      return util::ok_status();
    }
    // A file that is no readable image returns before set_app_icon, leaving the current icon as it
    // was.
    auto image = platform.read_image(*image_file);
    if (!image) return util::Error{image.error()};
    platform.set_app_icon(std::move(*image));
    return util::ok_status();
  });
}

util::Status AppCore::emit(const std::string& name, const std::string& payload_json,
                           std::optional<std::string_view> target) {
  // Both checks run before any listener: a payload of {"a":1} passes, while {a:1} fails and
  // nothing is delivered.
  if (const util::Status checked = check_event_name(name); !checked) return checked;
  if (!nlohmann::json::accept(payload_json)) {
    return util::Error{"the payload of event \"" + name + "\" is not JSON"};
  }
  const Event event{name, payload_json};
  // Native handlers run on the calling thread before any page delivery is posted; the target
  // limits only page listeners.
  for (const EventHandler& handler : events_.take_native_handlers(name)) handler(event);
  for (const PageListener& listener : events_.page_listeners(name, target)) {
    // Each delivery is posted on its own with copies of the listener and the event, and it uses
    // platform_ directly because it runs on the main thread.
    run_on_main([this, listener, event] {
      // A document that is gone or navigating away misses the event, as a page would.
      (void)platform_->deliver_event(listener.document, listener.page_handler, event);
    });
  }
  return util::ok_status();
}

NavigationVerdict AppCore::on_navigation(const NavigationRequest& request) {
  AppHandle app = handle();
  return hooks_of_webview(request.webview).decide(&WebviewHooks::on_navigation, app, request);
}

ResponseVerdict AppCore::on_response(const ResponseRequest& response) {
  AppHandle app = handle();
  return hooks_of_webview(response.webview).decide(&WebviewHooks::on_response, app, response);
}

void AppCore::on_page_load(const PageLoad& load) {
  // The event registry forgets the webview when a new page load starts, before the hooks hear of
  // the load.
  if (load.event == PageLoadEvent::Started) events_.forget_webview(load.webview);
  AppHandle app = handle();
  hooks_of_webview(load.webview).notify(&WebviewHooks::on_page_load, app, load);
}

NewWindowVerdict AppCore::on_new_window(const NavigationRequest& request) {
  AppHandle app = handle();
  return hooks_of_webview(request.webview).decide(&WebviewHooks::on_new_window, app, request);
}

DownloadVerdict AppCore::on_download(const DownloadRequest& download) {
  AppHandle app = handle();
  DownloadVerdict verdict =
      hooks_of_webview(download.webview).decide(&WebviewHooks::on_download, app, download);
  // Checked after the hooks decide: a destination such as downloads/a.zip cancels the download
  // with a message on stderr, while /tmp/a.zip goes through.
  if (verdict.kind == DownloadVerdict::Kind::SaveTo &&
      !std::filesystem::path(verdict.destination).is_absolute()) {
    std::fprintf(stderr,
                 "download of %s cancelled: its destination \"%s\" is not an absolute path\n",
                 download.url.href().c_str(), verdict.destination.c_str());
    return DownloadVerdict::refuse();
  }
  return verdict;
}

void AppCore::on_content_process_terminated(const Termination& termination) {
  const HookChain hooks = hooks_of_webview(termination.webview);
  // With no hook for this event, the webview is reloaded at once. When any hook is present, the
  // hooks alone decide and no reload happens here.
  if (!hooks.has(&WebviewHooks::on_content_process_terminated)) {
    (void)platform_->reload(termination.webview);
    return;
  }
  AppHandle app = handle();
  hooks.notify(&WebviewHooks::on_content_process_terminated, app, termination);
}

// The window's own hooks hear of its destruction too: they are taken before
// the window leaves the registry.
void AppCore::on_window_event(const std::string& window, const WindowEvent& event) {
  const HookChain hooks = hooks_of_window(window);
  if (event.kind == WindowEvent::Kind::Destroyed) {
    std::lock_guard lock(registry_mutex_);
    if (const auto found = windows_.find(window); found != windows_.end()) {
      // Each of the window's webviews leaves the webview map and the event registry before the
      // record itself is erased.
      for (const std::string& webview : found->second.webviews) {
        webview_windows_.erase(webview);
        events_.forget_webview(webview);
      }
      windows_.erase(found);
    }
  }
  AppHandle app = handle();
  hooks.notify(&WebviewHooks::on_window_event, app, window, event);
}

std::unique_ptr<IpcBodySink> AppCore::on_ipc_request(IpcRequestHead head, IpcRespond respond) {
  // shared_from_this lets the admitted request keep the core alive, and it requires the core to be
  // owned by a shared pointer, as build makes it.
  return admit_ipc_request(shared_from_this(), std::move(head), std::move(respond));
}

util::Status AppCore::check_permission(const CallerInfo& caller) const {
  if (!config_.permission_check) return util::ok_status();
  return config_.permission_check(caller);
}

void AppCore::dispatch(InvokeRequest request) {
  // Copied because the request is moved into its handler, while the split views and the not-found
  // error still use the key.
  const std::string key = request.command;
  if (const auto target = split_plugin_command(key)) {
    // Core commands are looked up by the full key before any plugin, so a plugin command with the
    // same key is never reached.
    if (const CoreCommandFn* core_command = find_core_command(key)) {
      (*core_command)(*this, std::move(request));
      return;
    }
    AppHandle app = handle();
    for (const Plugin& plugin : parts_.plugins) {
      if (plugin.name != target->plugin) continue;
      const auto command = plugin.commands.find(target->command);
      if (command != plugin.commands.end()) {
        command->second(app, std::move(request));
        return;
      }
    }
  } else if (parts_.command_handler) {
    AppHandle app = handle();
    // A handler returning false has left the request in place, so its responder can still reject
    // it below.
    if (parts_.command_handler(app, request)) return;
  }
  request.responder.reject(command_not_found_error(key));
}

void AppCore::on_open_urls(const std::vector<std::string>& urls) {
  AppHandle app = handle();
  for (const Plugin& plugin : parts_.plugins) {
    if (plugin.on_open_urls) plugin.on_open_urls(app, urls);
  }
}

void AppCore::on_reopen() {
  if (!parts_.on_reopen) return;
  AppHandle app = handle();
  parts_.on_reopen(app);
}

void AppCore::on_document_gone(const DocumentRef& document) { events_.forget_document(document); }

std::optional<PlatformDelegate::Asset> AppCore::on_asset_request(const std::string& path) {
  auto file = read_embedded_file(config_.assets, path);
  if (!file) return std::nullopt;
  return Asset{std::string(file->mime_type), std::move(file->body)};
}

}  // namespace shell
