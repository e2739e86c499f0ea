/*
 * Builds and tends the sign-in window on the main thread. start_web_auth_session checks the
 * thread, the main window, the URL and the data folder, answering through the request's sender at
 * the first failure, then makes a Session that every hook closure holds by shared pointer, so it
 * lives as long as the window's hooks. Each hook that can end the sign-in calls end, which sends
 * through the one-answer sender; only a send that succeeds schedules the window's close.
 */
#include "web_auth/web_auth_session.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "config/app_data_dir.hpp"
#include "main_window/main_webview_window.hpp"
#include "util/url.hpp"
#include "web_auth/web_auth_errors.hpp"

namespace ume {

namespace {

constexpr const char* kWindowTitle = "Sign in";
constexpr const char* kCancelLabel = "Cancel";
constexpr double kWindowWidth = 520;
constexpr double kWindowHeight = 720;

// Gives each sign-in window a distinct label in the process: "web-auth-0", "web-auth-1", and so
// on.
std::atomic<std::uint64_t> session_counter{0};

const char* termination_description(shell::TerminationReason reason) {
  switch (reason) {
    case shell::TerminationReason::ExceededMemory:
      return "The sign-in page used more memory than it may.";
    case shell::TerminationReason::TerminatedByApi:
      return "The sign-in page was stopped.";
    case shell::TerminationReason::Crashed:
      break;
  }
  // Also the text for a reason the switch does not name.
  return "The sign-in page crashed.";
}

// One sign-in window and the one answer it owes.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(std::string window, std::string callback_scheme, const WebAuthChannel::Sender& sender)
      : window_(std::move(window)), callback_scheme_(std::move(callback_scheme)), sender_(sender) {}

  shell::WebviewHooks hooks() {
    // shared_from_this needs the Session to be owned by a shared_ptr already, as
    // start_web_auth_session makes it; each closure's copy keeps it alive.
    auto self = shared_from_this();
    return {
        .on_navigation =
            [self](shell::AppHandle& app, const shell::NavigationRequest& request) {
              // Navigations to other schemes load normally; one to the callback scheme answers
              // with its full URL and is refused, so nothing loads from it.
              if (!self->reaches_callback(request)) return shell::NavigationVerdict::Allow;
              self->end(app, request.url.href());
              return shell::NavigationVerdict::Refuse;
            },
        .on_new_window =
            [self](shell::AppHandle& app, const shell::NavigationRequest& request) {
              // A new window is refused in every case, but one aimed at the callback scheme still
              // ends the session, so a window.open to the callback counts as reaching it.
              if (self->reaches_callback(request)) self->end(app, request.url.href());
              return shell::NewWindowVerdict::refuse();
            },
        .on_download =
            [](shell::AppHandle&, const shell::DownloadRequest&) {
              return shell::DownloadVerdict::refuse();
            },
        .on_content_process_terminated =
            [self](shell::AppHandle& app, const shell::Termination& termination) {
              // Reported as session code 4, so the page reads "web_auth_failed:4:" followed by the
              // description.
              self->end(app,
                        web_auth_answer(std::nullopt,
                                        SessionError{kSessionWebProcessEnded,
                                                     termination_description(termination.reason)}));
            },
        .on_window_event = [self](
                               shell::AppHandle& app, const std::string&,
                               const shell::WindowEvent& event) { self->window_event(app, event); },
    };
  }

 private:
  bool reaches_callback(const shell::NavigationRequest& request) const {
    // An exact string comparison with the normalised scheme.
    return request.url.scheme() == callback_scheme_;
  }

  // Closed before an answer: by the user, or by its own page (window.close()),
  // which cancels as the user does; or with the main window.
  void window_event(shell::AppHandle& app, const shell::WindowEvent& event) {
    // Both kinds end the session; when both arrive, the second end finds the answer already sent.
    const bool closed = event.kind == shell::WindowEvent::Kind::CloseRequested ||
                        event.kind == shell::WindowEvent::Kind::Destroyed;
    if (!closed) return;
    // With the main window still there, this window was closed on its own: code 1, which
    // web_auth_answer turns into "cancelled"; otherwise code 3.
    if (main_webview_window(app)) {
      end(app, web_auth_answer(std::nullopt, SessionError{kSessionCancelledByUser,
                                                          "The sign-in window was closed."}));
    } else {
      end(app, web_auth_answer(std::nullopt,
                               SessionError{kSessionMainWindowClosed, "The main window closed."}));
    }
  }

  // The first end answers; the window goes after the engine's call that
  // brought the end has returned.
  void end(shell::AppHandle& app, WebAuthAnswer answer) {
    // A later end returns here, so the close is scheduled only once.
    if (!sender_.send(std::move(answer))) return;
    (void)app.run_on_main_after(std::chrono::milliseconds(0), [app, window = window_] {
      if (const auto open = app.get_window(window)) (void)open->close();
    });
  }

  std::string window_;
  std::string callback_scheme_;
  WebAuthChannel::Sender sender_;
};

// A dialog centred on the main window, no larger than the work area it is on.
shell::WindowConfig sign_in_window_config(const shell::Window& main, const SignInRequest& request,
                                          std::filesystem::path data_folder) {
  shell::WindowConfig config;
  config.label = "web-auth-" + std::to_string(session_counter.fetch_add(1));
  config.url = request.target.url;
  config.title = kWindowTitle;
  config.width = kWindowWidth;
  config.height = kWindowHeight;
  // Kept inside the work area, centred, and modal over the main window by the parent label.
  config.prevent_overflow = true;
  config.center = true;
  config.minimizable = false;
  config.maximizable = false;
  config.parent = main.label();
  config.modal = true;
  // Every sign-in window uses the same folder under the application data directory, so its website
  // data carries over from one sign-in to the next.
  config.data_folder = data_folder.string();
  config.isolated = true;
  config.shows_page_location = true;
  config.cancel_label = kCancelLabel;
  return config;
}

util::Result<std::filesystem::path> data_folder(const shell::AppHandle& app) {
  // A missing AppDataDirectory in the app state, or a failing find, gives an error that
  // start_web_auth_session reports as could_not_start.
  const auto directory = app.state().get<AppDataDirectory>();
  if (!directory) return util::Error{"the application data directory is unknown"};
  auto found = directory->find();
  if (!found) return util::Error{found.error()};
  return *found / kWebAuthDataFolder;
}

}  // namespace

void start_web_auth_session(SignInRequest request) {
  const auto refuse = [&](const char* answer) { request.sender.send(util::Error{answer}); };
  // Each check answers once through the sender and returns, so no window is built after a refusal.
  if (!request.app.is_main_thread()) return refuse(kWebAuthNotMainThread);
  const auto main = main_webview_window(request.app);
  if (!main) return refuse(kWebAuthNoWindow);
  // The URL is parsed again on this side; a failure answers invalid_url.
  if (!util::parse_url(request.target.url)) return refuse(kWebAuthInvalidUrl);
  const auto folder = data_folder(request.app);
  if (!folder) return refuse(kWebAuthCouldNotStart);
  shell::WindowConfig config = sign_in_window_config(main->window, request, *folder);
  // The label is read from config before config is moved into the builder on the next line.
  auto session =
      std::make_shared<Session>(config.label, request.target.callback_scheme, request.sender);
  const auto built = request.app.window_builder(std::move(config)).hooks(session->hooks()).build();
  // A failed build answers could_not_start; after a successful one nothing is sent here and the
  // Session's hooks answer later.
  if (!built) refuse(kWebAuthCouldNotStart);
}

}  // namespace ume
