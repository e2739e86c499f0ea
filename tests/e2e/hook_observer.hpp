#pragma once
// Test-only hooks for the end-to-end program: when UME_E2E_HOOK_LOG names a
// file, every navigation request, new-window request, page load and window
// closing the shell reports is written there, one JSON object a line, for the
// tests to read what the engine told the shell. A navigation to a path that
// begins with "/refused" is refused, in any frame of any webview. A
// main-frame load of "/hang?cancel..." is cancelled, once its request is on
// its way, by a change of fragment of the page it would replace. A page
// loaded with the query "open=<address>&features=<text>" (both
// percent-encoded) has the shell call window.open with them, as a click would. Two new-window
// requests do more:
//  - a new window for a path "/popup..." is opened for the page, labelled
//    "opened-<n>" (a window the navigation policy treats as any other);
//  - a new window for "/second..." is refused and a window of the
//    application's own opens instead on the site's "/next?window=second":
//    labelled "second", over the main
//    window, modal, with its website data in UME_E2E_SECOND_DATA; a
//    navigation of it to "/close" is refused and closes it, as a sign-in
//    window ends at its callback address.
// Every other new-window request is left to the application's own handler.

#include "shell/app_builder.hpp"

namespace ume_e2e {

// Adds the hooks when the log is asked for.
void add_hook_observer(shell::AppBuilder& builder);

}  // namespace ume_e2e
