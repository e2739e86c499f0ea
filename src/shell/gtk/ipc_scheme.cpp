#include "shell/gtk/ipc_scheme.hpp"

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "shell/bridge_script.hpp"
#include "shell/gtk/g_ref.hpp"
#include "shell/gtk/guard.hpp"
#include "shell/gtk/ipc_answer.hpp"
#include "shell/gtk/scheme_paths.hpp"
#include "shell/gtk/scheme_response.hpp"
#include "shell/shell_config.hpp"

namespace shell::gtk {

namespace {

constexpr const char* kJson = "application/json";
constexpr int kMethodNotAllowed = 405;
constexpr gsize kBodyPiece = 64 * 1024;  // as much of a body as one read asks for

std::optional<std::string> header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* value = headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// An admitted request's body on its way in. It is read asynchronously on the
// main context a piece at a time, so that no body, however large, holds up
// the loop, and the shell can refuse it part way.
struct BodyRead {
  GRef<GInputStream> stream;
  std::unique_ptr<IpcBodySink> sink;
  std::array<char, kBodyPiece> buffer;
};

void read_next_piece(std::unique_ptr<BodyRead> read);

void on_piece(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
  guarded("reading a command request", [&] {
    GErrorOwned error;
    const gssize size = g_input_stream_read_finish(G_INPUT_STREAM(source), result, error.out());
    if (size < 0) {
      read->sink->finish(message_of(error));
    } else if (size == 0) {
      read->sink->finish(std::nullopt);
    } else if (read->sink->append({read->buffer.data(), static_cast<std::size_t>(size)})) {
      read_next_piece(std::move(read));
    }
  });
}

void read_next_piece(std::unique_ptr<BodyRead> read) {
  GInputStream* stream = read->stream.get();
  char* buffer = read->buffer.data();
  g_input_stream_read_async(stream, buffer, kBodyPiece, G_PRIORITY_DEFAULT, nullptr, on_piece,
                            read.release());
}

void read_body(WebKitURISchemeRequest* request, std::unique_ptr<IpcBodySink> sink) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) {
    sink->finish(std::nullopt);
    return;
  }
  auto read = std::make_unique<BodyRead>();
  read->stream = GRef<GInputStream>::adopt(stream);
  read->sink = std::move(sink);
  read_next_piece(std::move(read));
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

// The shell calls it once (its Responder keeps later answers back).
IpcRespond responder_for(WebKitURISchemeRequest* request, std::optional<std::string> origin) {
  return [held = hold(request), origin = std::move(origin)](int status, std::string body) {
    on_main([held, origin, status, body = std::move(body)]() mutable {
      answer(held.get(), status, std::move(body), origin);
    });
  };
}

// The method and the head are looked at first; the shell decides on the head
// before any of the body is read.
void receive(WebKitURISchemeRequest* request, Host& host) {
  const auto origin = header(request, "Origin");
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method == nullptr || std::string_view(method) != "POST") {
    answer(request, kMethodNotAllowed, "\"command requests are POST requests\"", origin);
    return;
  }
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto label = view != nullptr ? host.label_of(view) : std::nullopt;
  PlatformDelegate* delegate = host.delegate();
  if (!label || delegate == nullptr) {
    finish_with_error(request, kNoWebviewError);
    return;
  }
  IpcRequestHead head{std::move(*label), ipc_command_of(header(request, kIpcCommandHeader)),
                      header(request, "X-Invoke-Key"), origin,
                      header(request, std::string(kDocumentHeader).c_str())};
  auto sink = delegate->on_ipc_request(std::move(head), responder_for(request, origin));
  if (sink) read_body(request, std::move(sink));
}

void receive_request(WebKitURISchemeRequest* request, gpointer host) {
  guarded("command request", [&] { receive(request, *static_cast<Host*>(host)); });
}

}  // namespace

void register_ipc_scheme(WebKitWebContext* context, Host& host) {
  webkit_web_context_register_uri_scheme(context, std::string(kIpcScheme).c_str(), receive_request,
                                         &host, nullptr);
}

}  // namespace shell::gtk
