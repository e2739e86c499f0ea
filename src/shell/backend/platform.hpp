#pragma once
// The interface between the shell and a backend (GTK/WebKitGTK, or the
// headless one tests drive). The backend owns windows, webviews and the event
// loop; the shell owns policy and tells the backend what to do. The backend
// reports what happens through PlatformDelegate, always on the main thread.
// Only the shell's inside and the backends include this header; application
// code names a platform only where it picks one.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/backend/ipc_request.hpp"
#include "shell/clock.hpp"
#include "shell/event_registry.hpp"
#include "shell/geometry.hpp"
#include "shell/image.hpp"
#include "shell/navigation.hpp"
#include "shell/page_script.hpp"
#include "shell/webview_hooks.hpp"
#include "shell/window_config.hpp"
#include "util/result.hpp"

namespace shell {

struct WebviewWindowSpec {
  WindowConfig config;
  std::string url;                       // absolute: the start address of the webview
  std::vector<PageScript> page_scripts;  // in order, at document start
  bool autoplay = false;                 // media may start with sound without a gesture
  // Set when the window opens a page's new-window request: the webview must
  // share the opener's configuration.
  std::optional<std::string> related_webview;
};

class PlatformDelegate {
 public:
  virtual ~PlatformDelegate() = default;
  // What the engine reports of webviews and windows, for the hooks to decide.
  virtual NavigationVerdict on_navigation(const NavigationRequest& request) = 0;
  virtual ResponseVerdict on_response(const ResponseRequest& response) = 0;
  virtual void on_page_load(const PageLoad& load) = 0;
  // Open names the window made for the request; the backend loads it there.
  virtual NewWindowVerdict on_new_window(const NavigationRequest& request) = 0;
  virtual DownloadVerdict on_download(const DownloadRequest& download) = 0;
  virtual void on_content_process_terminated(const Termination& termination) = 0;
  virtual void on_window_event(const std::string& window, const WindowEvent& event) = 0;
  // A page's command request, told in two steps: the shell either answers
  // the head at once (nullptr: a wrong key, a refused command) or admits it
  // and says where its body goes.
  virtual std::unique_ptr<IpcBodySink> on_ipc_request(IpcRequestHead head, IpcRespond respond) = 0;
  // The system opened the application with these URLs (at launch, or handed
  // over by a second launch).
  virtual void on_open_urls(const std::vector<std::string>& urls) = 0;
  // A later launch of the application handed over to this one, after its
  // URLs (on_open_urls) when it had any.
  virtual void on_reopen() = 0;
  // A document of the webview is gone (its frame has a new one, or no longer is).
  virtual void on_document_gone(const DocumentRef& document) = 0;
  // A file of the embedded assets, by path ("/index.html").
  struct Asset {
    std::string mime_type;
    std::string body;
  };
  virtual std::optional<Asset> on_asset_request(const std::string& path) = 0;
};

// Every method runs on the main thread unless its comment says otherwise.
class Platform {
 public:
  virtual ~Platform() = default;

  virtual void set_delegate(PlatformDelegate* delegate) = 0;

  // --- The main thread, time and the loop's end ---
  // Once the event loop has ended, nothing posted runs: posting fails, work
  // still waiting is dropped (which releases whoever waits for it) and the
  // clock's sleepers are woken.

  // Any thread: runs `task` on the main thread, in order. false, with the task
  // dropped, once the event loop has ended.
  virtual bool post_to_main(std::function<void()> task) = 0;
  // Any thread: runs `task` on the main thread once `delay` has passed on the
  // platform's clock. false, with the task dropped, once the loop has ended.
  virtual bool post_to_main_after(Clock::Duration delay, std::function<void()> task) = 0;
  // Any thread.
  virtual bool is_main_thread() const = 0;
  // Any thread. It outlives the platform for whoever holds it.
  virtual std::shared_ptr<Clock> clock() = 0;

  // Runs the event loop: calls `on_ready` once, returns the exit status when
  // the loop is asked to end.
  virtual int run_event_loop(std::function<void()> on_ready) = 0;
  virtual void exit_event_loop(int status) = 0;

  virtual util::Status create_webview_window(const WebviewWindowSpec& spec) = 0;
  // Shows the window and brings it forward: un-minimised, raised and focused
  // (as far as the window manager lets an application).
  virtual util::Status show_window(const std::string& window) = 0;
  virtual util::Status close_window(const std::string& window) = 0;
  virtual util::Status minimize_window(const std::string& window) = 0;
  virtual util::Status toggle_maximize_window(const std::string& window) = 0;
  virtual util::Status set_window_fullscreen(const std::string& window, bool fullscreen) = 0;
  virtual util::Status start_window_dragging(const std::string& window) = 0;
  // The whole window, title bar included; a minimum size larger than the
  // frame gives way to it.
  virtual util::Status set_window_frame(const std::string& window, const Rect& frame) = 0;
  virtual util::Result<Rect> window_frame(const std::string& window) = 0;
  // The monitor the window is on; nullopt when it is on none.
  virtual std::optional<Monitor> window_monitor(const std::string& window) = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;
  // Hides the title text and keeps the title-bar buttons: the look the
  // application gives its windows.
  virtual util::Status dress_window(const std::string& window) = 0;

  virtual util::Status eval_script(const std::string& webview, const std::string& script) = 0;
  // Calls the document's handler with the event, inside that document only;
  // a document that is gone misses it.
  virtual util::Status deliver_event(const DocumentRef& document, std::uint64_t page_handler,
                                     const Event& event) = 0;
  virtual util::Status navigate(const std::string& webview, const std::string& url) = 0;
  virtual util::Status reload(const std::string& webview) = 0;

  // The running application's icon, on every window present and future;
  // nullopt: the system's default.
  virtual void set_app_icon(const std::optional<Image>& icon) = 0;
  // Decodes an image file; fails with a clear error when it is none.
  virtual util::Result<Image> read_image(const std::string& path) = 0;
  // The icon a file manager shows for a folder, kept in the folder's
  // metadata: the image file, or with nullopt none. Fails where the file
  // system or the desktop keeps no such metadata.
  virtual util::Status set_folder_icon(const std::string& folder,
                                       const std::optional<std::string>& image_file) = 0;

  // Hands a URL to the system's default handler. Any thread.
  virtual util::Status open_with_system(const std::string& url) = 0;
  // Starts a new process of the application and ends the event loop with
  // status 0, so that this process ends the normal way and leaves nothing
  // behind. Fails, and the loop goes on, when the new process cannot start.
  virtual util::Status relaunch() = 0;
};

}  // namespace shell
