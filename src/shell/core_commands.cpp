/*
 * Maps each command key the shell handles itself to a handler that reads its arguments, rejects
 * through the request's responder on the first failure, and otherwise acts on the app core and
 * resolves. Event commands file page listeners under the calling document, or emit from the page
 * on a pool task. Window commands act only on the window the request came from. The table is built
 * on the first lookup, and find_core_command returns a pointer into it.
 */
#include "shell/core_commands.hpp"

#include <map>

#include "shell/app_core.hpp"
#include "shell/command_args.hpp"

namespace shell {

namespace {

// Answers with the value, or rejects with the error.
template <class T>
bool take(util::Result<T>& result, InvokeRequest& request) {
  // When this returns false, the request has already been answered, so callers must return at
  // once.
  if (!result) request.responder.reject(result.error());
  return result.ok();
}

void answer_status(InvokeRequest& request, const util::Status& status) {
  if (status) {
    request.responder.resolve(nullptr);
  } else {
    request.responder.reject(status.error());
  }
}

// A page's listeners belong to the document that asked: the bridge names it
// on every request, out of page code's reach.
util::Result<DocumentRef> calling_document(const InvokeRequest& request) {
  // A missing or empty name is refused, so no listener is filed under an empty document.
  if (!request.document || request.document->empty()) {
    return util::Error{"the request names no calling document"};
  }
  return DocumentRef{request.webview_label, *request.document};
}

void listen(AppCore& core, InvokeRequest request) {
  auto event = string_arg(request, "event");
  auto handler = unsigned_arg(request, "handler");
  auto document = calling_document(request);
  // All three are read first, but the chain stops at the first failure, so only one rejection is
  // sent: a missing event and a bad handler reject for the event alone.
  if (!take(event, request) || !take(handler, request) || !take(document, request)) return;
  // The name is checked after the type checks, so a non-string event gets the type error.
  if (util::Status name = check_event_name(*event); !take(name, request)) return;
  auto id = core.events().listen_page(std::move(*event), std::move(*document), *handler);
  // The id resolved here is the eventId the page later passes to unlisten.
  if (take(id, request)) request.responder.resolve(*id);
}

void unlisten(AppCore& core, InvokeRequest request) {
  auto id = unsigned_arg(request, "eventId");
  auto document = calling_document(request);
  if (!take(id, request) || !take(document, request)) return;
  // Resolves even when nothing matched, since unlisten_page reports nothing.
  core.events().unlisten_page(*id, *document);
  request.responder.resolve(nullptr);
}

// Events a page emits reach native listeners on a task of the pool.
void emit_from_page(AppCore& core, InvokeRequest request, bool to_target) {
  auto event = string_arg(request, "event");
  if (!take(event, request)) return;
  std::optional<std::string> target;
  if (to_target) {
    auto label = string_arg(request, "target");
    if (!take(label, request)) return;
    target = std::move(*label);
  }
  std::string payload = json_arg_text(request, "payload");
  // The request moves into the task and is answered there, resolved or rejected by the status of
  // emit_to or emit.
  core.tasks().spawn([app = core.handle(), request = std::move(request), event = std::move(*event),
                      target = std::move(target), payload = std::move(payload)]() mutable {
    answer_status(request,
                  target ? app.emit_to(*target, event, payload) : app.emit(event, payload));
  });
}

// The calling window's controls: a page moves only its own window.
void on_calling_window(AppCore& core, InvokeRequest& request,
                       const std::function<util::Status(const Window&)>& control) {
  // The label comes from the request, not from an argument, so the page cannot name another
  // window.
  const auto window = core.handle().get_window(request.window_label);
  if (!window) {
    request.responder.reject("window \"" + request.window_label + "\" not found");
    return;
  }
  answer_status(request, control(*window));
}

template <util::Status (Window::*Operation)() const>
void window_control(AppCore& core, InvokeRequest request) {
  // The member pointer is a template argument, so each operation gets a captureless lambda.
  on_calling_window(core, request, [](const Window& window) { return (window.*Operation)(); });
}

void set_fullscreen(AppCore& core, InvokeRequest request) {
  auto value = bool_arg(request, "value");
  if (!take(value, request)) return;
  // The reference capture is sound because on_calling_window calls the lambda before returning.
  on_calling_window(core, request,
                    [&](const Window& window) { return window.set_fullscreen(*value); });
}

const std::map<std::string_view, CoreCommandFn>& core_commands() {
  // A function-local static is initialized once, and that initialization is thread-safe. Its
  // string_view keys point at literals.
  static const std::map<std::string_view, CoreCommandFn> commands = {
      {"plugin:event|listen", listen},
      {"plugin:event|unlisten", unlisten},
      {"plugin:event|emit",
       [](AppCore& core, InvokeRequest request) {
         emit_from_page(core, std::move(request), false);
       }},
      {"plugin:event|emit_to",
       [](AppCore& core, InvokeRequest request) {
         emit_from_page(core, std::move(request), true);
       }},
      {"plugin:window|close", window_control<&Window::close>},
      {"plugin:window|minimize", window_control<&Window::minimize>},
      {"plugin:window|toggle_maximize", window_control<&Window::toggle_maximize>},
      {"plugin:window|internal_toggle_maximize", window_control<&Window::toggle_maximize>},
      {"plugin:window|start_dragging", window_control<&Window::start_dragging>},
      {"plugin:window|set_fullscreen", set_fullscreen},
  };
  return commands;
}

}  // namespace

const CoreCommandFn* find_core_command(std::string_view key) {
  const auto& commands = core_commands();
  const auto found = commands.find(key);
  return found == commands.end() ? nullptr : &found->second;
}

}  // namespace shell
