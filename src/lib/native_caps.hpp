#pragma once
// Tells every page which native capabilities the application offers: the
// frozen list window.__UME_NATIVE_CAPS__, defined once per document in the
// main frame, at document start and again at each load's start and finish.

#include <string>
#include <string_view>

#include "shell/app.hpp"
#include "shell/plugin.hpp"

namespace ume {

extern const std::string_view kNativeCapsScript;

inline constexpr std::string_view kNativeCapsPluginName = "native-caps";

util::Result<shell::Plugin> native_caps_plugin();

// The application's page-load hook: has the script evaluated again in the
// webview when a load starts or finishes; a webview that cannot take it is
// left alone.
void reinject_native_caps(shell::AppHandle& app, const shell::PageLoad& load);

util::Status eval_native_caps_script(shell::AppHandle& app, const std::string& webview);

}  // namespace ume
