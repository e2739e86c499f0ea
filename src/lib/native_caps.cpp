/*
 * Provides the capability script in three ways: as a plugin page script, as a direct eval into a
 * named webview, and as a page-load hook that evals it again.
 */
#include "lib/native_caps.hpp"

namespace ume {

// Leaves an existing list alone, so its repetitions change nothing.
const std::string_view kNativeCapsScript =
    "(function () {\n"
    "  if (window.__UME_NATIVE_CAPS__) return;\n"
    "  Object.defineProperty(window, '__UME_NATIVE_CAPS__', {\n"
    "    value: Object.freeze(['web-auth-session', 'app-icons']),\n"
    "    enumerable: false,\n"
    "    configurable: false\n"
    "  });\n"
    "})();\n";

util::Result<shell::Plugin> native_caps_plugin() {
  return shell::PluginBuilder(std::string(kNativeCapsPluginName))
      .page_script(std::string(kNativeCapsScript), true)
      .build();
}

util::Status eval_native_caps_script(shell::AppHandle& app, const std::string& webview) {
  const auto view = app.get_webview(webview);
  // A missing webview is an error naming its label; otherwise the eval's own status is returned.
  if (!view) return util::Error{"no webview labelled \"" + webview + "\""};
  return view->eval(std::string(kNativeCapsScript));
}

void reinject_native_caps(shell::AppHandle& app, const shell::PageLoad& load) {
  // No new document came.
  if (load.event == shell::PageLoadEvent::Failed || load.event == shell::PageLoadEvent::Abandoned) {
    return;
  }
  (void)eval_native_caps_script(app, load.webview);
}

}  // namespace ume
