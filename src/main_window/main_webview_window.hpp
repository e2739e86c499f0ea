#pragma once
// The main window with its webview, both labelled "main": the one lookup of
// the main window the whole application uses. Any thread.

#include <optional>

#include "shell/app.hpp"

namespace ume {

inline constexpr std::string_view kMainLabel = "main";

struct WebviewWindow {
  shell::Window window;
  shell::Webview webview;
};

// nullopt when there is no webview "main", or its window is not a webview
// window (a window whose every webview bears the window's own label).
std::optional<WebviewWindow> main_webview_window(const shell::AppHandle& app);

}  // namespace ume
