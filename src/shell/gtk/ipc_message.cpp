/*
 * Handles command requests that arrive as extension messages. The message's name and parameter
 * format are checked, the view's label and the delegate are looked up, a request head is built
 * from the parameters, and the whole body is fed to the shell's sink in one piece. The reply's
 * name carries the outcome (refused key, 2xx resolved, anything else rejected) and its parameters
 * carry the body bytes. The reply closure holds the message and replies on the main thread.
 */
#include "shell/gtk/ipc_message.hpp"

#include <string>

#include "shell/gtk/byte_string.hpp"
#include "shell/gtk/extension/messages.hpp"
#include "shell/gtk/ipc_answer.hpp"
#include "shell/invoke.hpp"
#include "shell/ipc_router.hpp"

namespace shell::gtk {

namespace {

constexpr int kNoWebview = 500;

const char* answer_name(int status) {
  if (status == kRefusedKeyStatus) return messages::kInvokeRefused;
  // For example, 204 gives the resolved name and 404 the rejected one.
  return status >= 200 && status < 300 ? messages::kInvokeResolved : messages::kInvokeRejected;
}

void reply(WebKitUserMessage* message, int status, std::string body) {
  webkit_user_message_send_reply(
      message, webkit_user_message_new(answer_name(status), byte_string(std::move(body))));
}

// The shell calls it once (its Responder keeps later answers back).
IpcRespond replier_for(WebKitUserMessage* message) {
  // hold keeps the message referenced until the last copy of this closure is gone, and releases it
  // on the main thread.
  return [held = hold(message)](int status, std::string body) {
    on_main([held, status, body = std::move(body)]() mutable {
      reply(held.get(), status, std::move(body));
    });
  };
}

}  // namespace

bool receive_command_message(Host& host, WebKitWebView* view, WebKitUserMessage* message) {
  // Other messages return false and are left to whoever else handles them.
  if (g_strcmp0(webkit_user_message_get_name(message), messages::kInvoke) != 0) return false;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr ||
      !g_variant_check_format_string(parameters, messages::kInvokeFormat, FALSE)) {
    return false;  // the engine answers that nobody handled it
  }
  auto label = host.label_of(view);
  PlatformDelegate* delegate = host.delegate();
  if (!label || delegate == nullptr) {
    // A 500 status falls outside 2xx and is sent as a rejection, at once and on this thread.
    reply(message, kNoWebview, json_text(kNoWebviewError));
    return true;
  }
  GVariant* command = nullptr;
  const char* body = nullptr;
  const char* document = nullptr;
  const char* origin = nullptr;
  const char* key = nullptr;
  // The @ay part is a new reference, released just below once its bytes are copied; the other four
  // pointers are borrowed from parameters, which the message keeps alive during this call.
  g_variant_get(parameters, "(@ay^&ay&s&s&s)", &command, &body, &document, &origin, &key);
  IpcRequestHead head{std::move(*label), bytes_of(command), std::string(key), std::string(origin),
                      std::string(document)};
  g_variant_unref(command);
  auto sink = delegate->on_ipc_request(std::move(head), replier_for(message));
  // The extension sent the arguments whole, and bounded.
  if (sink && sink->append(body)) sink->finish(std::nullopt);
  return true;
}

}  // namespace shell::gtk
