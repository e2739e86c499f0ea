/*
 * Decides and carries out what follows a destroyed window. Only the main window's destruction
 * closes every other listed window and exits with status 0; any other window closes alone.
 */
#include "lib/window_closing.hpp"

#include "main_window/main_webview_window.hpp"

namespace ume {

ClosingConsequence consequence_of_closing(std::string_view closed,
                                          const std::vector<std::string>& still_open) {
  if (closed != kMainLabel) return {};
  // Every window still listed closes too, and the application is to end.
  return {still_open, true};
}

void close_with_main_window(shell::AppHandle& app, const std::string& window,
                            const shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::Destroyed) return;
  const ClosingConsequence consequence = consequence_of_closing(window, app.window_labels());
  for (const std::string& label : consequence.windows_closing_too) {
    // A window that is already gone by the time of this lookup is skipped.
    if (const auto open = app.get_window(label)) (void)open->close();
  }
  if (consequence.ends_the_application) app.exit(0);
}

}  // namespace ume
