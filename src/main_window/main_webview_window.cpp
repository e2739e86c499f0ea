/*
 * Finds the webview labelled kMainLabel, then its window, and accepts the pair only when every
 * webview of that window carries the window's label. A window that lists no webviews also passes.
 */
#include "main_window/main_webview_window.hpp"

#include <algorithm>

namespace ume {

std::optional<WebviewWindow> main_webview_window(const shell::AppHandle& app) {
  auto webview = app.get_webview(kMainLabel);
  if (!webview) return std::nullopt;
  auto window = webview->window();
  if (!window) return std::nullopt;
  const auto labels = window->webview_labels();
  const bool is_webview_window =
      std::all_of(labels.begin(), labels.end(),
                  [&](const std::string& label) { return label == window->label(); });
  if (!is_webview_window) return std::nullopt;
  return WebviewWindow{std::move(*window), std::move(*webview)};
}

}  // namespace ume
