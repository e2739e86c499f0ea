#pragma once
// A plugin: a name, page scripts, a set of webview hooks (called after the
// application's and before each window's own), the commands pages call as
// "plugin:<name>|<command>", and a setup step that can manage state of its own.

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/invoke.hpp"
#include "shell/page_script.hpp"
#include "shell/webview_hooks.hpp"
#include "util/result.hpp"
#include "util/url.hpp"

namespace shell {

class AppHandle;

// Takes the request; answers it now or later, from any thread.
using CommandFn = std::function<void(AppHandle& app, InvokeRequest request)>;
using OpenUrlsHook = std::function<void(AppHandle& app, const std::vector<std::string>& urls)>;
// Gets the plugin's settings (null when the configuration has none).
using PluginSetup = std::function<util::Status(AppHandle& app, const nlohmann::json& settings)>;

struct Plugin {
  std::string name;
  std::vector<PageScript> page_scripts;
  WebviewHooks hooks;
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
  PluginBuilder& hooks(WebviewHooks hooks);
  PluginBuilder& on_open_urls(OpenUrlsHook hook);
  PluginBuilder& command(std::string name, CommandFn handler);
  PluginBuilder& setup(PluginSetup setup);
  // Fails on a reserved or malformed name.
  util::Result<Plugin> build();

 private:
  Plugin plugin_;
};

}  // namespace shell
