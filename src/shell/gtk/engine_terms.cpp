/*
 * Translates the engine's values into the shell's own terms. Navigation and termination kinds map
 * through switches, and a navigation action becomes a NavigationRequest only when its URL parses.
 * A new view's requested geometry is compared with its opener's window, and a failed load's
 * address and error decide whether the page shows the failure.
 */
#include "shell/gtk/engine_terms.hpp"

#include "shell/gtk/extension/messages.hpp"

namespace shell::gtk {

namespace {

// FORM_RESUBMITTED counts as Form; OTHER, and any value no case names, falls through to Other.
NavigationType type_of(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return NavigationType::Link;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return NavigationType::Form;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return NavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return NavigationType::Reload;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
      break;
  }
  return NavigationType::Other;
}

}  // namespace

std::string uri_of(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  // A null address (no load yet) becomes the empty string, since building a std::string from a
  // null pointer is undefined.
  return uri != nullptr ? uri : "";
}

TerminationReason reason_of(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return TerminationReason::ExceededMemory;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return TerminationReason::TerminatedByApi;
    case WEBKIT_WEB_PROCESS_CRASHED:
      break;
  }
  // CRASHED and any reason no case names both end here.
  return TerminationReason::Crashed;
}

std::optional<NavigationRequest> request_of(const std::string& webview,
                                            WebKitNavigationAction* action) {
  auto url =
      util::parse_url(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  if (!url) return std::nullopt;
  NavigationRequest request;
  request.webview = webview;
  request.url = std::move(*url);
  request.is_redirect = webkit_navigation_action_is_redirect(action);
  request.user_gesture = webkit_navigation_action_is_user_gesture(action);
  request.type = type_of(webkit_navigation_action_get_navigation_type(action));
  return request;
}

WindowFeatures features_of(WebKitWebView* view, NavigationType type, WebKitWebView* opener) {
  WindowFeatures features;
  // Other kinds of navigation carry no requested geometry, so both fields stay unset.
  if (type != NavigationType::Other) return features;
  GdkRectangle asked{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &asked);
  GdkRectangle base{};
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(opener));
  // When the opener has no toplevel window, base stays all zero, and any nonzero requested value
  // counts as asked.
  if (gtk_widget_is_toplevel(window)) {
    gtk_window_get_position(GTK_WINDOW(window), &base.x, &base.y);
    gtk_window_get_size(GTK_WINDOW(window), &base.width, &base.height);
  }
  // Width and height are judged together: with an 800x600 opener, a request of 800x400 sets size
  // to 800x400, while 800x600 leaves it unset.
  if (asked.width != base.width || asked.height != base.height) {
    features.size = Size{static_cast<double>(asked.width), static_cast<double>(asked.height)};
  }
  if (asked.x != base.x || asked.y != base.y) {
    features.position = Position{static_cast<double>(asked.x), static_cast<double>(asked.y)};
  }
  return features;
}

bool is_refused_request(const char* uri) {
  return g_strcmp0(uri, messages::kRefusedRequestUri) == 0;
}

// Cancelled network loads, loads cut short by a policy change, and the refused marker address
// count as abandoned; any other error is a real failure.
bool is_load_abandoned(const char* uri, const GError* error) {
  return is_refused_request(uri) ||
         g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

}  // namespace shell::gtk
