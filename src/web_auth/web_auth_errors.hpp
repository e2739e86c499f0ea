#pragma once
// The answers of a web sign-in that pages see, in one place.

namespace ume {

inline constexpr const char* kWebAuthInvalidUrl = "web_auth_failed:invalid_url";
inline constexpr const char* kWebAuthUnsupportedUrlScheme =
    "web_auth_failed:unsupported_url_scheme";
inline constexpr const char* kWebAuthInvalidCallbackScheme =
    "web_auth_failed:invalid_callback_scheme";
// Followed by the shell's text.
inline constexpr const char* kWebAuthDispatchFailed = "web_auth_failed:dispatch:";
inline constexpr const char* kWebAuthNoResponse = "web_auth_failed:no_response";
inline constexpr const char* kWebAuthNotMainThread = "web_auth_failed:not_main_thread";
inline constexpr const char* kWebAuthNoWindow = "web_auth_failed:no_window";
inline constexpr const char* kWebAuthCouldNotStart = "web_auth_failed:could_not_start";
inline constexpr const char* kWebAuthNoResult = "web_auth_failed:no_result";
inline constexpr const char* kWebAuthCancelled = "cancelled";
// Followed by a session error's code, ":" and its description.
inline constexpr const char* kWebAuthFailed = "web_auth_failed:";

}  // namespace ume
