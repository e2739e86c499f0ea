#pragma once
// A plugin: a name, page scripts, hooks on navigation and page loads, the
// commands pages call as "plugin:<name>|<command>", and a setup step that can
// manage state of its own.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/invoke.hpp"
#include "shell/platform.hpp"
#include "util/result.hpp"
#include "util/url.hpp"

namespace shell {

class AppHandle;

// Takes the request; answers it now or later, from any thread.
using CommandFn = std::function<void(AppHandle& app, InvokeRequest request)>;
// true: the navigation may go on.
using NavigationHook =
    std::function<bool(AppHandle& app, const std::string& webview, const util::Url& url)>;
using PageLoadHook = std::function<void(AppHandle& app, const std::string& webview,
                                        const util::Url& url, PageLoadEvent event)>;
using OpenUrlsHook = std::function<void(AppHandle& app, const std::vector<std::string>& urls)>;
// Gets the plugin's settings (null when the configuration has none).
using PluginSetup = std::function<util::Status(AppHandle& app, const nlohmann::json& settings)>;

struct Plugin {
  std::string name;
  std::vector<PageScript> page_scripts;
  NavigationHook on_navigation;
  PageLoadHook on_page_load;
  OpenUrlsHook on_open_urls;
  std::map<std::string, CommandFn, std::less<>> commands;
  PluginSetup setup;
};

// Plugins the shell provides itself; no other plugin may take their names.
bool is_reserved_plugin_name(std::string_view name);

class PluginBuilder {
 public:
  explicit PluginBuilder(std::string name);
  PluginBuilder& page_script(std::string source, bool main_frame_only);
  PluginBuilder& on_navigation(NavigationHook hook);
  PluginBuilder& on_page_load(PageLoadHook hook);
  PluginBuilder& on_open_urls(OpenUrlsHook hook);
  PluginBuilder& command(std::string name, CommandFn handler);
  PluginBuilder& setup(PluginSetup setup);
  // Fails on a reserved or malformed name.
  util::Result<Plugin> build();

 private:
  Plugin plugin_;
};

}  // namespace shell
