#pragma once
// The page's "sign_in_with_web_session": checks the sign-in page's address
// and the callback scheme, hands the sign-in to the main thread and answers
// with the callback URL that ended it, or with why it did not end so. Several
// may be under way at once; none holds a thread while it waits.

#include "shell/app.hpp"
#include "shell/invoke.hpp"

namespace ume {

// Main thread: the work runs as a task on the task pool.
void sign_in_with_web_session(shell::AppHandle& app, shell::InvokeRequest request);

}  // namespace ume
