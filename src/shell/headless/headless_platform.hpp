#pragma once
// A backend with no display, driven by tests: it records what the shell asks
// of it (windows created, shown, dressed, navigated, scripts evaluated, URLs
// opened, the icon), lets a test make the things a real engine reports happen
// (navigations of main and sub-frames, redirects, responses, page loads that
// finish or fail, new-window requests with features, downloads, window events
// and closing, page requests, process terminations), and can be told to fail
// an operation. Its main thread is the thread that created it; posted
// work runs when the test drains it. Time is virtual: it moves only when the
// test moves it. The event loop ends when asked to (exit, relaunch) or when
// the platform goes.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/backend/platform.hpp"
#include "shell/headless/page_request.hpp"
#include "shell/headless/virtual_clock.hpp"
#include "shell/headless/work_queue.hpp"

namespace shell::headless {

// An event the shell handed to a document's handler.
struct Delivery {
  std::string document;
  std::uint64_t page_handler = 0;
  Event event;
  bool operator==(const Delivery&) const = default;
};

struct WindowRecord {
  WebviewWindowSpec spec;
  bool visible = false;
  bool closed = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  int dressings = 0;
  int presentations = 0;  // show_window calls: each shows it and brings it forward
  // How many times it had been dressed when it was first shown; nullopt
  // while it has never been shown.
  std::optional<int> dressings_when_first_shown;
  int drags = 0;
  int reloads = 0;
  Rect frame;
  std::string url;  // the page shown
  // Its main frame's document: named anew by every load.
  std::string main_document;
  std::vector<std::string> evaluated;  // scripts, in order
  std::vector<Delivery> deliveries;    // in order
};

// A download as the backend carried it out: nullopt destination when cancelled.
struct DownloadRecord {
  std::string url;
  std::optional<std::string> destination;
};

// Operations a test can make fail, with the error the platform gives.
enum class Operation {
  CreateWindow,
  ShowWindow,
  EvalScript,
  OpenWithSystem,
  Navigate,
  DressWindow,
  SetFolderIcon
};

class HeadlessPlatform final : public Platform {
 public:
  HeadlessPlatform();
  ~HeadlessPlatform() override;

  // --- Platform ---
  void set_delegate(PlatformDelegate* delegate) override;
  bool post_to_main(std::function<void()> task) override;
  bool post_to_main_after(Clock::Duration delay, std::function<void()> task) override;
  bool is_main_thread() const override;
  std::shared_ptr<Clock> clock() override { return clock_; }
  int run_event_loop(std::function<void()> on_ready) override;
  void exit_event_loop(int status) override;
  util::Status create_webview_window(const WebviewWindowSpec& spec) override;
  util::Status show_window(const std::string& window) override;
  util::Status close_window(const std::string& window) override;
  util::Status minimize_window(const std::string& window) override;
  util::Status toggle_maximize_window(const std::string& window) override;
  util::Status set_window_fullscreen(const std::string& window, bool fullscreen) override;
  util::Status start_window_dragging(const std::string& window) override;
  util::Status set_window_frame(const std::string& window, const Rect& frame) override;
  util::Result<Rect> window_frame(const std::string& window) override;
  std::optional<Monitor> window_monitor(const std::string& window) override;
  std::optional<Monitor> primary_monitor() override;
  util::Status dress_window(const std::string& window) override;
  util::Status eval_script(const std::string& webview, const std::string& script) override;
  util::Status deliver_event(const DocumentRef& document, std::uint64_t page_handler,
                             const Event& event) override;
  util::Status navigate(const std::string& webview, const std::string& url) override;
  util::Status reload(const std::string& webview) override;
  void set_app_icon(const std::optional<Image>& icon) override;
  util::Result<Image> read_image(const std::string& path) override;
  util::Status set_folder_icon(const std::string& folder,
                               const std::optional<std::string>& image_file) override;
  util::Status open_with_system(const std::string& url) override;
  util::Status relaunch() override;

  // --- What a test makes happen (main thread) ---
  // Runs posted work until none is left.
  void run_pending();
  // Moves virtual time on by `by`; the timers that come due run on the way,
  // each at its own time, in the order of their times.
  void advance_time(Clock::Duration by);
  // Any thread.
  VirtualClock& virtual_clock() { return *clock_; }
  // A main-frame load as the engine reports it: the navigation, one more for
  // each server redirect (marked as one), the response, then Started and
  // Finished. Returns whether the page loaded (nothing refused it).
  bool load_page(const std::string& webview, const std::string& url,
                 const std::vector<std::string>& redirects = {});
  // A main-frame load whose navigation was allowed but that then failed:
  // reports Failed with the error. Returns whether the navigation was allowed.
  bool fail_load(const std::string& webview, const std::string& url, const std::string& error);
  // Any navigation as the test describes it (a sub-frame, a redirect, ...);
  // a URL that does not parse is refused as the GTK backend refuses it.
  NavigationVerdict request_navigation(const std::string& webview, const std::string& url,
                                       FrameKind frame, bool is_redirect = false,
                                       bool same_document = false);
  void page_load(const std::string& webview, const std::string& url, PageLoadEvent event,
                 const std::string& error = {});
  void window_event(const std::string& window, const WindowEvent& event);
  // The user closes the window: CloseRequested, then it is destroyed.
  void request_close(const std::string& window);
  // `process`: the web process that ended, as the GTK backend names it.
  void terminate_content_process(const std::string& webview,
                                 TerminationReason reason = TerminationReason::Crashed,
                                 std::optional<std::uint64_t> process = std::nullopt);
  void open_urls(const std::vector<std::string>& urls);
  // A later launch hands over: its URLs, when it has any, then the reopening.
  void second_launch(const std::vector<std::string>& urls);
  // A page asks for a new window (features: nullopt for a target=_blank link,
  // which carries none). When a hook opened a window for it, the page loads there.
  NewWindowVerdict request_new_window(const std::string& webview, const std::string& url,
                                      std::optional<WindowFeatures> features);
  // A download from a webview, the server suggesting `suggested_name`; the
  // destination proposed lies in `download_folder()`.
  DownloadVerdict request_download(const std::string& webview, const std::string& url,
                                   const std::string& suggested_name);
  // A page request; `key` defaults to the key the bridge script gave the
  // page, `document` to the webview's main document (nullopt: a request that
  // names none). As the desktop backend does, it shows the shell the
  // request's head first and reads the body of an admitted request in pieces,
  // one posted task each. The reply is read with `reply` once it has come
  // (run_pending first).
  int send_request(const std::string& webview, std::optional<std::string> command,
                   std::shared_ptr<RequestBody> body, std::optional<std::string> origin,
                   std::optional<std::optional<std::string>> key = std::nullopt,
                   std::optional<std::optional<std::string>> document = std::nullopt);
  // The same with JSON arguments as the body.
  int send_request(const std::string& webview, std::optional<std::string> command,
                   const nlohmann::json& args, std::optional<std::string> origin,
                   std::optional<std::optional<std::string>> key = std::nullopt,
                   std::optional<std::optional<std::string>> document = std::nullopt);
  // A document of the webview is gone (a frame navigated or was removed).
  void document_gone(const std::string& webview, const std::string& document);
  std::optional<Reply> reply(int request) const;
  // The same, waiting at most `guard` for a reply that has not come yet: for
  // a command that answers from a thread of its own.
  std::optional<Reply> wait_for_reply(int request, std::chrono::milliseconds guard) const;
  // A request for an embedded file on the asset origin.
  std::optional<PlatformDelegate::Asset> asset(const std::string& path);
  // The key written into a webview's bridge script.
  std::string page_invoke_key(const std::string& webview) const;

  // --- What a test reads back ---
  const WindowRecord* window(const std::string& label) const;
  std::vector<std::string> window_labels() const;  // in creation order, closed ones too
  const std::vector<std::string>& opened_with_system_urls() const { return opened_; }
  int relaunches() const { return relaunches_; }
  // Posted work waiting for run_pending; any thread.
  std::size_t pending_main_work() const { return posted_.size(); }
  // `hook` runs in the platform's destructor, on the thread that destroys it.
  void when_destroyed(std::function<void()> hook) { when_destroyed_ = std::move(hook); }
  const std::vector<DownloadRecord>& downloads() const { return downloads_; }
  const std::optional<Image>& app_icon() const { return app_icon_; }
  int app_icon_changes() const { return app_icon_changes_; }
  // Each folder's icon image as set_folder_icon left it; a removed one is absent.
  const std::map<std::string, std::string>& folder_icons() const { return folder_icons_; }
  static constexpr const char* download_folder() { return "/downloads"; }

  // --- What a test sets up ---
  void fail(Operation operation, std::string error);
  void set_monitor(std::optional<Monitor> monitor) { monitor_ = std::move(monitor); }
  // What one window reports as its monitor (nullopt: none) instead of set_monitor's.
  void set_window_monitor(const std::string& window, std::optional<Monitor> monitor) {
    window_monitors_.insert_or_assign(window, std::move(monitor));
  }
  // A file that exists as far as downloads and images are concerned; with an
  // image, read_image decodes it to that picture.
  void add_file(const std::string& path, std::optional<Image> image = std::nullopt);

 private:
  WindowRecord* find(const std::string& label);
  util::Status check(Operation operation) const;
  // Applies `change` to an open window's record, unless `operation` is made to fail.
  util::Status change(const std::string& label, const std::function<void(WindowRecord&)>& change,
                      std::optional<Operation> operation = std::nullopt);
  // Hands the next piece of `body` to `sink` in a posted task, until the end.
  void read_body_later(std::shared_ptr<IpcBodySink> sink, std::shared_ptr<RequestBody> body);
  // Nothing posted runs from here on, and sleepers wake.
  void end_of_loop();
  std::optional<std::function<void()>> take_timer_due_by(Clock::TimePoint time);

  PlatformDelegate* delegate_ = nullptr;
  std::thread::id main_thread_;
  std::shared_ptr<VirtualClock> clock_ = std::make_shared<VirtualClock>();
  mutable std::mutex timers_mutex_;
  std::multimap<Clock::TimePoint, std::function<void()>> timers_;  // equal times in order
  std::function<void()> when_destroyed_;
  struct Replies {
    std::mutex mutex;
    std::condition_variable came;
    int next_request = 1;
    std::map<int, Reply> by_request;
  };
  // Shared with the answer callbacks: a detached thread may still hold a
  // request, and answer it, after the platform is gone.
  std::shared_ptr<Replies> replies_ = std::make_shared<Replies>();
  // After the replies: posted work still holding a request answers it when dropped.
  WorkQueue posted_;
  std::map<std::string, WindowRecord> windows_;
  std::vector<std::string> creation_order_;
  int next_document_ = 1;
  std::vector<std::string> opened_;
  std::map<Operation, std::string> failures_;
  std::optional<Monitor> monitor_;
  std::map<std::string, std::optional<Monitor>> window_monitors_;
  std::optional<int> exit_status_;
  int relaunches_ = 0;
  std::set<std::string> files_;
  std::map<std::string, Image> images_;
  std::vector<DownloadRecord> downloads_;
  std::optional<Image> app_icon_;
  int app_icon_changes_ = 0;
  std::map<std::string, std::string> folder_icons_;
};

}  // namespace shell::headless
