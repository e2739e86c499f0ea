#pragma once
// One way to hear of, and decide on, what happens in a webview and its window:
// a set of hooks. The application gives sets for every webview
// (AppBuilder::hooks), each plugin carries one, and a window may carry its own
// (WindowBuilder::hooks). Every hook is optional and runs on the main thread.
//
// Order: for each report the shell calls the application's sets in the order
// they were given, then the plugins' in the order the plugins were added,
// then the set of the webview's own window. An isolated window
// (WindowConfig::isolated) is heard by its own set alone.
//
// Verdicts: a hook that decides answers Allow (it lets the engine go on) or a
// verdict of its own (refuse, open a window, download, save elsewhere). The
// first answer other than Allow is the outcome and the hooks after it are not
// asked: the first refusal wins. When every hook allows, the engine proceeds
// as it would by itself, except that a new window opens only when a hook made
// one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/geometry.hpp"
#include "shell/navigation.hpp"
#include "util/url.hpp"

namespace shell {

class AppHandle;

// Main-frame loads only. Started: the navigation committed. Finished: it
// ended well. Failed: it did not (never reported as Finished too).
// Abandoned: it ended before a document came, and the webview keeps the page
// it had: a download, a response the engine does not show (204, 205, a type it
// cannot display), a request, redirect or response a hook refused once the
// load had begun, a newer navigation, a stop. A navigation refused before it
// began reports nothing.
enum class PageLoadEvent { Started, Finished, Failed, Abandoned };

struct PageLoad {
  std::string webview;
  util::Url url;  // for Failed and Abandoned, the URL the navigation was going to
  PageLoadEvent event = PageLoadEvent::Started;
  std::string error;  // Failed: the engine's description
};

enum class TerminationReason { Crashed, ExceededMemory, TerminatedByApi };

// The web content process of a webview has ended; its page is gone. A
// process may hold several webviews (a page's new windows share their
// opener's): each is told, with the same `process`.
struct Termination {
  std::string webview;
  TerminationReason reason = TerminationReason::Crashed;
  // Names the process among every one the application has had; nullopt when
  // the backend did not learn it.
  std::optional<std::uint64_t> process;
};

struct WindowEvent {
  // CloseRequested: the user asked to close it (the window still closes).
  // Destroyed: it is gone, with its webviews.
  enum class Kind { Resized, Moved, Focused, CloseRequested, Destroyed, ScaleFactorChanged };
  explicit WindowEvent(Kind kind) : kind(kind) {}
  Kind kind;
  Size size;                // Resized
  Position position;        // Moved
  bool focused = false;     // Focused: gained (true) or lost (false)
  double scale_factor = 1;  // ScaleFactorChanged
};

using NavigationHook =
    std::function<NavigationVerdict(AppHandle& app, const NavigationRequest& request)>;
using ResponseHook =
    std::function<ResponseVerdict(AppHandle& app, const ResponseRequest& response)>;
using NewWindowHook =
    std::function<NewWindowVerdict(AppHandle& app, const NavigationRequest& request)>;
using DownloadHook =
    std::function<DownloadVerdict(AppHandle& app, const DownloadRequest& download)>;
using PageLoadHook = std::function<void(AppHandle& app, const PageLoad& load)>;
// When no hook of any set handles terminations, the shell reloads the webview.
using TerminationHook = std::function<void(AppHandle& app, const Termination& termination)>;
using WindowEventHook =
    std::function<void(AppHandle& app, const std::string& window, const WindowEvent& event)>;

struct WebviewHooks {
  NavigationHook on_navigation = nullptr;
  ResponseHook on_response = nullptr;
  NewWindowHook on_new_window = nullptr;
  DownloadHook on_download = nullptr;
  PageLoadHook on_page_load = nullptr;
  TerminationHook on_content_process_terminated = nullptr;
  WindowEventHook on_window_event = nullptr;
};

}  // namespace shell
