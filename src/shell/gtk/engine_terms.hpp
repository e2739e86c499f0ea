#pragma once
// What the engine reports, in the shell's terms. Main thread only.

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "shell/backend/platform.hpp"

namespace shell::gtk {

// The address the view shows; empty before its first load.
std::string uri_of(WebKitWebView* view);

TerminationReason reason_of(WebKitWebProcessTerminationReason reason);

// The navigation `action` asks for in `webview`, its frame not yet known;
// nullopt when the engine's URL does not parse: such a request is refused.
std::optional<NavigationRequest> request_of(const std::string& webview,
                                            WebKitNavigationAction* action);

// The engine starts a new window's geometry from the opener's window (its
// position and size as GTK reports them) and changes what the page asked
// for; only window.open (a navigation of type Other) asks. A value equal to
// the opener's therefore reads as not asked for.
WindowFeatures features_of(WebKitWebView* view, NavigationType type, WebKitWebView* opener);

// A load that failed under the shell's marker address: its request was refused.
bool is_refused_request(const char* uri);

// The engine gave the load up for a newer navigation or a stop, for a
// download or a response it does not show, or the shell refused its request:
// not a failure of the page, which stays.
bool is_load_abandoned(const char* uri, const GError* error);

}  // namespace shell::gtk
