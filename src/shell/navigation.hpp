#pragma once
// What a webview asks before the engine acts: a navigation, a new window, the
// handling of a response, a download; and the verdicts hooks answer with.
// The backend fills each request with what its engine knows at that moment.

#include <optional>
#include <string>

#include "shell/geometry.hpp"
#include "util/url.hpp"

namespace shell {

// Unknown: the engine did not say. WebKitGTK's navigation decisions carry no
// frame; a backend that sees the request leave (a web-process extension) or
// the response arrive tells Main from Sub. Left Unknown: navigations that
// neither send a request nor get a response (about: documents, a change of
// fragment, schemes the engine cannot load).
enum class FrameKind { Main, Sub, Unknown };

enum class NavigationType { Link, Form, BackForward, Reload, Other };

// What a page asked of a new window, in logical pixels; absent when not asked.
struct WindowFeatures {
  std::optional<Size> size;
  std::optional<Position> position;
  bool operator==(const WindowFeatures&) const = default;
};

struct NavigationRequest {
  std::string webview;  // the webview navigating; for a new window, its opener
  util::Url url;
  FrameKind frame = FrameKind::Unknown;
  bool is_redirect = false;  // the server redirected an earlier request here
  bool user_gesture = false;
  NavigationType type = NavigationType::Other;
  // A change of fragment within the current document: nothing is loaded.
  bool same_document = false;
  // Set when the page asks for a new window (window.open, a target=_blank link).
  std::optional<WindowFeatures> new_window;
};

// Allow: this hook lets it go on; the engine proceeds unless another refuses.
enum class NavigationVerdict { Allow, Refuse };

// Open: the hook built a window for the request with `WindowBuilder::opened_for`,
// labelled `window_label`; the engine loads the page there. When every hook
// allows, no window opens: the shell makes none of its own.
struct NewWindowVerdict {
  enum class Kind { Allow, Refuse, Open };
  Kind kind = Kind::Allow;
  std::string window_label;

  static NewWindowVerdict allow() { return {}; }
  static NewWindowVerdict refuse() { return {Kind::Refuse, {}}; }
  static NewWindowVerdict open(std::string label) { return {Kind::Open, std::move(label)}; }
};

// The response to a main-frame navigation, before the engine shows it.
struct ResponseRequest {
  std::string webview;
  util::Url url;
  std::string mime_type;
  int status = 0;         // the HTTP status; 0 for schemes without one
  bool can_show = false;  // the engine can display this type
};

// Allow: the engine's own choice (show what it can show, download attachments).
enum class ResponseVerdict { Allow, Refuse, Download };

// `destination` is the absolute path the shell proposes: the user's download
// folder and the name the server suggested, not taken by any file.
struct DownloadRequest {
  std::string webview;
  util::Url url;
  std::string destination;
};

// SaveTo: into `destination` (an absolute path). The backend never
// overwrites a file: a path that is taken gets a free name beside it.
struct DownloadVerdict {
  enum class Kind { Allow, Refuse, SaveTo };
  Kind kind = Kind::Allow;
  std::string destination;

  static DownloadVerdict allow() { return {}; }
  static DownloadVerdict refuse() { return {Kind::Refuse, {}}; }
  static DownloadVerdict save_to(std::string path) { return {Kind::SaveTo, std::move(path)}; }
};

}  // namespace shell
