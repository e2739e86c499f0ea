/*
 * Builds Plugin values. Each PluginBuilder setter fills one part of a private Plugin and returns
 * the builder so calls can be chained. build checks the name, then moves the plugin out. A valid
 * name is non-empty, uses only lowercase ASCII letters, digits and hyphens, and is none of the
 * shell's own plugin names.
 */
#include "shell/plugin.hpp"

#include <algorithm>
#include <array>

namespace shell {

bool is_reserved_plugin_name(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kCore = {
      "app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"};
  return std::find(kCore.begin(), kCore.end(), name) != kCore.end();
}

PluginBuilder::PluginBuilder(std::string name) { plugin_.name = std::move(name); }

PluginBuilder& PluginBuilder::page_script(std::string source, bool main_frame_only) {
  // The page script keeps its default world, Page.
  plugin_.page_scripts.push_back({std::move(source), main_frame_only});
  return *this;
}

PluginBuilder& PluginBuilder::hooks(WebviewHooks hooks) {
  plugin_.hooks = std::move(hooks);
  return *this;
}

PluginBuilder& PluginBuilder::on_open_urls(OpenUrlsHook hook) {
  plugin_.on_open_urls = std::move(hook);
  return *this;
}

PluginBuilder& PluginBuilder::command(std::string name, CommandFn handler) {
  // Registering a second handler under the same command name replaces the first one.
  plugin_.commands.insert_or_assign(std::move(name), std::move(handler));
  return *this;
}

PluginBuilder& PluginBuilder::setup(PluginSetup setup) {
  plugin_.setup = std::move(setup);
  return *this;
}

util::Result<Plugin> PluginBuilder::build() {
  const std::string& name = plugin_.name;
  // "deep-link" passes. "Deep_Link" fails on the capital letter and the underscore. An empty name
  // fails before any character is looked at.
  const bool well_formed = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
  if (!well_formed) return util::Error{"plugin name \"" + name + "\" is not valid"};
  if (is_reserved_plugin_name(name)) {
    return util::Error{"plugin name \"" + name + "\" is reserved by the shell"};
  }
  // The plugin is moved out of the builder, not copied.
  return std::move(plugin_);
}

}  // namespace shell
