#pragma once
// Deep links reach the page as "deep-link" events, one URL each: every
// hand-over at once, and the current URLs again at the page's first
// "deep-link-ready" (the page may not have listened yet when the application
// was opened by a link).

#include "shell/app.hpp"
#include "shell/event_registry.hpp"

namespace ume {

inline constexpr const char* kDeepLinkEvent = "deep-link";
inline constexpr const char* kDeepLinkReadyEvent = "deep-link-ready";

// Listener of "deep-link://new-url": the payload must be a JSON array of URL
// texts, all of them URLs, or nothing is forwarded; of those, only URLs of the
// deep-link plugin's schemes are.
void forward_opened_deep_links(shell::AppHandle& app, const shell::Event& event);

// One-time listener of "deep-link-ready": forwards the deep-link plugin's
// current URLs.
void forward_initial_deep_links(shell::AppHandle& app, const shell::Event& event);

}  // namespace ume
