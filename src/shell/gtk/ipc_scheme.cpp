#include "shell/gtk/ipc_scheme.hpp"

#include <memory>
#include <string>
#include <string_view>

#include "shell/gtk/guard.hpp"
#include "shell/gtk/main_queue.hpp"
#include "shell/gtk/scheme_paths.hpp"
#include "shell/gtk/scheme_response.hpp"
#include "shell/shell_config.hpp"

namespace shell::gtk {

namespace {

constexpr const char* kJson = "application/json";
constexpr int kNotFound = 404;
constexpr int kMethodNotAllowed = 405;

std::optional<std::string> header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* value = headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string body_of(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return {};
  std::string body;
  char buffer[16 * 1024];
  for (;;) {
    const gssize read = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (read <= 0) break;
    body.append(buffer, static_cast<std::size_t>(read));
  }
  g_object_unref(stream);
  return body;
}

// Pages of every origin may read the answer to their own request. The engine
// sends no preflight request to a CORS-enabled custom scheme.
void answer(WebKitURISchemeRequest* request, int status, std::string body,
            const std::optional<std::string>& origin) {
  HeaderList headers;
  if (origin) {
    headers.emplace_back("Access-Control-Allow-Origin", *origin);
    headers.emplace_back("Vary", "Origin");
  }
  finish_with_response(request, status, kJson, std::move(body), headers);
}

// The request stays alive until answered; its last reference is let go on
// the main thread, wherever the answer came from.
std::shared_ptr<WebKitURISchemeRequest> hold(WebKitURISchemeRequest* request) {
  g_object_ref(request);
  return {request, [](WebKitURISchemeRequest* held) {
            if (g_main_context_is_owner(g_main_context_default())) {
              g_object_unref(held);
            } else {
              run_soon_on_main([held] { g_object_unref(held); });
            }
          }};
}

// The shell calls it once (its Responder keeps later answers back).
IpcRespond responder_for(WebKitURISchemeRequest* request, std::optional<std::string> origin) {
  return [held = hold(request), origin = std::move(origin)](int status, std::string body) {
    run_soon_on_main([held, origin, status, body = std::move(body)]() mutable {
      answer(held.get(), status, std::move(body), origin);
    });
  };
}

void receive(WebKitURISchemeRequest* request, Host& host) {
  const auto origin = header(request, "Origin");
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method == nullptr || std::string_view(method) != "POST") {
    answer(request, kMethodNotAllowed, "\"command requests are POST requests\"", origin);
    return;
  }
  auto command = ipc_command_of(webkit_uri_scheme_request_get_uri(request));
  if (!command) {
    answer(request, kNotFound, "\"no command in the request\"", origin);
    return;
  }
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto label = view != nullptr ? host.label_of(view) : std::nullopt;
  PlatformDelegate* delegate = host.delegate();
  if (!label || delegate == nullptr) {
    finish_with_error(request, "the request comes from no webview of this application");
    return;
  }
  IpcRequest ipc{std::move(*label), std::move(*command), body_of(request),
                 header(request, "X-Invoke-Key"), origin};
  delegate->on_ipc_request(std::move(ipc), responder_for(request, origin));
}

void receive_request(WebKitURISchemeRequest* request, gpointer host) {
  guarded("command request", [&] { receive(request, *static_cast<Host*>(host)); });
}

}  // namespace

void register_ipc_scheme(WebKitWebContext* context, Host& host) {
  webkit_web_context_register_uri_scheme(context, std::string(kIpcScheme).c_str(),
                                         receive_request, &host, nullptr);
}

}  // namespace shell::gtk
