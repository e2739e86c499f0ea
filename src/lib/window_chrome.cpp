/*
 * Dresses windows once before they are shown, and again on every resize or focus change, except
 * windows labelled with the sign-in popup prefix.
 */
#include "lib/window_chrome.hpp"

namespace ume {

void dress_window(const std::optional<shell::Window>& window) {
  if (window) (void)window->dress();
}

void on_window_event_style(shell::AppHandle& app, const std::string& window,
                           const shell::WindowEvent& event) {
  // Sign-in popups keep their native look; this matches the label prefix the new-window handler
  // gives them.
  if (window.starts_with("popup-")) return;
  using Kind = shell::WindowEvent::Kind;
  if (event.kind == Kind::Resized || event.kind == Kind::Focused) {
    dress_window(app.get_window(window));
  }
}

}  // namespace ume
