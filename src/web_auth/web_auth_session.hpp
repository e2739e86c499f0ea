#pragma once
// The main-thread side of a web sign-in: a window of ume's own over the main
// window in which the sign-in page runs, with website data of its own kept
// between sign-ins. The session ends when a navigation of any kind in it
// reaches the callback scheme (that URL is the answer; nothing loads from
// it), when the user closes the window ("cancelled"), or when the window
// cannot go on (the main window closes, its web process ends). The window
// goes with the answer.

#include <string>

#include "shell/app.hpp"
#include "shell/one_answer.hpp"
#include "web_auth/sign_in_target.hpp"
#include "web_auth/web_auth_answer.hpp"

namespace ume {

using WebAuthChannel = shell::OneAnswer<WebAuthAnswer>;

// What the command hands to the main thread for one sign-in.
struct SignInRequest {
  shell::AppHandle app;
  SignInTarget target;
  WebAuthChannel::Sender sender;
};

// The folder of the sign-in window's website data, in the application data directory.
inline constexpr const char* kWebAuthDataFolder = "web-auth-session";

// Session codes of ume's own (code 1 is the user's cancellation).
inline constexpr std::int64_t kSessionMainWindowClosed = 3;
inline constexpr std::int64_t kSessionWebProcessEnded = 4;

// Main thread (checked): answers through the request's sender when the
// session cannot start, and otherwise when it ends.
void start_web_auth_session(SignInRequest request);

}  // namespace ume
