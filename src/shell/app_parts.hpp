#pragma once
// What an AppBuilder gathered, as the core takes it over. The shell's inside
// (and tests that check an assembly) include this header.

#include <vector>

#include "shell/app_builder.hpp"
#include "shell/managed_state.hpp"
#include "shell/plugin.hpp"
#include "shell/webview_hooks.hpp"

namespace shell {

// Everything the builder gathered, in the order it was given.
struct AppParts {
  std::vector<Plugin> plugins;
  ManagedState state;
  std::vector<WebviewHooks> hooks;  // for every webview, before the plugins' (webview_hooks.hpp)
  CommandHandler command_handler;
  SetupHook setup;
  ReopenHook on_reopen;
};

}  // namespace shell
