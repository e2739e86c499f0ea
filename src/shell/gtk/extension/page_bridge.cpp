#include "shell/gtk/extension/page_bridge.hpp"

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "shell/bridge_script.hpp"
#include "shell/gtk/byte_string.hpp"
#include "shell/gtk/extension/js_values.hpp"
#include "shell/gtk/extension/messages.hpp"
#include "shell/gtk/guard.hpp"

namespace shell::gtk {

namespace {

using DocumentLink = std::weak_ptr<Document>;

template <class T>
void delete_as(gpointer data) {
  delete static_cast<T*>(data);
}

// Writes what a script left uncaught to the web process's error output.
void clear_exception(JSCContext* context, const char* where) {
  JSCException* exception = jsc_context_get_exception(context);
  if (exception == nullptr) return;
  std::fprintf(stderr, "%s: %s\n", where, jsc_exception_get_message(exception));
  jsc_context_clear_exception(context);
}

// One request of a page's document: the page promise's two ends.
struct Pending {
  GRef<JSCValue> resolve;
  GRef<JSCValue> reject;
};

void capture_ends(JSCValue* resolve, JSCValue* reject, gpointer pending) {
  static_cast<Pending*>(pending)->resolve = GRef<JSCValue>::share(resolve);
  static_cast<Pending*>(pending)->reject = GRef<JSCValue>::share(reject);
}

// Settles the page's promise with the answer's JSON text, in the page's world.
void settle(Pending& pending, bool ok, const char* text) {
  GRef<JSCValue> end = std::move(ok ? pending.resolve : pending.reject);
  pending = {};
  if (!end) return;
  JSCContext* context = jsc_value_get_context(end.get());
  GRef<JSCValue> value = GRef<JSCValue>::adopt(text == nullptr || *text == '\0'
                                                   ? jsc_value_new_null(context)
                                                   : jsc_value_new_from_json(context, text));
  if (!value) {
    jsc_context_clear_exception(context);
    value = GRef<JSCValue>::adopt(jsc_value_new_null(context));
  }
  GRef<JSCValue>::adopt(
      jsc_value_function_call(end.get(), JSC_TYPE_VALUE, value.get(), G_TYPE_NONE));
  clear_exception(context, "page promise");
}

// settle(ok, text), called by the bridge world with the answer.
void on_answer(gboolean ok, const char* text, gpointer pending) {
  guarded("page answer", [&] { settle(*static_cast<Pending*>(pending), ok, text); });
}

std::string error_json(const char* message) {
  return nlohmann::json(message).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

enum class Ending { kResolved, kRejected, kRefused, kUnknown };

Ending ending_of(const char* reply_name) {
  if (g_strcmp0(reply_name, messages::kInvokeResolved) == 0) return Ending::kResolved;
  if (g_strcmp0(reply_name, messages::kInvokeRejected) == 0) return Ending::kRejected;
  if (g_strcmp0(reply_name, messages::kInvokeRefused) == 0) return Ending::kRefused;
  return Ending::kUnknown;
}

// The reply to a request sent as a message settles the page's promise, but
// for a refused one.
void on_invoke_reply(GObject* page, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  guarded("page answer", [&] {
    GErrorOwned error;
    const auto reply = GRef<WebKitUserMessage>::adopt(
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, error.out()));
    if (!reply) {
      settle(*pending, false, error_json(message_of(error)).c_str());
      return;
    }
    const Ending ending = ending_of(webkit_user_message_get_name(reply.get()));
    GVariant* answer = webkit_user_message_get_parameters(reply.get());
    if (ending == Ending::kUnknown || answer == nullptr ||
        !g_variant_check_format_string(answer, messages::kInvokeAnswerFormat, FALSE)) {
      settle(*pending, false, error_json("the answer is malformed").c_str());
      return;
    }
    if (ending == Ending::kRefused) return;
    settle(*pending, ending == Ending::kResolved, g_variant_get_bytestring(answer));
  });
}

// The calling document's origin as the engine holds it at the time of the
// call ("null" when opaque): read in the document's own global of the
// bridge's world, whose built-ins no page code reaches, it is what the engine
// puts in the Origin header of the document's requests. Read per call, never
// kept: nothing the document was earlier (an initial about:blank whose window
// a later document takes over) speaks for it now.
std::string origin_of(const Document& document) {
  JSCContext* bridge = jsc_value_get_context(document.bridge_invoke.get());
  const GRef<JSCValue> origin = GRef<JSCValue>::adopt(jsc_context_get_value(bridge, "origin"));
  const GChars text{origin && jsc_value_is_string(origin.get()) ? jsc_value_to_string(origin.get())
                                                                : nullptr};
  return text ? text.get() : "null";
}

// What the script's failure said (`otherwise` when it said nothing), as a
// JSON string; the failure is cleared.
std::string script_error(JSCContext* context, const char* otherwise) {
  JSCException* exception = jsc_context_get_exception(context);
  std::string error =
      error_json(exception != nullptr ? jsc_exception_get_message(exception) : otherwise);
  jsc_context_clear_exception(context);
  return error;
}

// One message to the UI process and its reply: the engine's own channel
// between the two, the cheapest road there is.
void send_as_message(const Document& document, GBytes* command, std::string body,
                     std::unique_ptr<Pending> pending) {
  const std::string origin = origin_of(document);
  GVariant* parameters = g_variant_new(
      "(@ay@aysss)", g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, command, TRUE),
      byte_string(std::move(body)), document.id.c_str(), origin.c_str(),
      document.invoke_key.c_str());
  webkit_web_page_send_message_to_view(document.page,
                                       webkit_user_message_new(messages::kInvoke, parameters),
                                       nullptr, on_invoke_reply, pending.release());
}

// Through the bridge world's request on the IPC scheme. The command becomes a
// string of that world, made from every byte of the page's.
void send_through_bridge(const Document& document, GBytes* command, const std::string& body,
                         std::unique_ptr<Pending> pending) {
  JSCValue* invoke = document.bridge_invoke.get();
  JSCContext* bridge = jsc_value_get_context(invoke);
  GRef<JSCValue> answer = GRef<JSCValue>::adopt(
      jsc_value_new_function(bridge, nullptr, G_CALLBACK(on_answer), pending.release(),
                             delete_as<Pending>, G_TYPE_NONE, 2, G_TYPE_BOOLEAN, G_TYPE_STRING));
  GRef<JSCValue> name = GRef<JSCValue>::adopt(jsc_value_new_string_from_bytes(bridge, command));
  GRef<JSCValue>::adopt(jsc_value_function_call(invoke, JSC_TYPE_VALUE, name.get(), G_TYPE_STRING,
                                                body.c_str(), G_TYPE_STRING, document.id.c_str(),
                                                JSC_TYPE_VALUE, answer.get(), G_TYPE_NONE));
  clear_exception(bridge, "bridge request");
}

// The bridge world's global that holds to_json(value), which writes a page
// value's JSON text (as JSON.stringify does) into the arguments text below.
constexpr const char* kToJsonName = "__shell_to_json__";

// What to_json last wrote: the JSON text, or why there is none. It writes it
// as it returns, and its caller reads it at once: a request a page makes from
// its own toJSON, while the outer arguments are written, leaves them alone.
struct ArgumentsText {
  bool ok = false;
  std::string text;
};

ArgumentsText& arguments_text() {
  static ArgumentsText written;
  return written;
}

// What an exception says: an error's message, any other value as text.
std::string message_of(JSContextRef context, JSValueRef exception) {
  JSValueRef said = exception;
  if (JSValueIsObject(context, exception)) {
    JSStringRef name = JSStringCreateWithUTF8CString("message");
    JSValueRef message =
        JSObjectGetProperty(context, JSValueToObject(context, exception, nullptr), name, nullptr);
    JSStringRelease(name);
    if (message != nullptr && !JSValueIsUndefined(context, message)) said = message;
  }
  const JsString text(JSValueToStringCopy(context, said, nullptr));
  return text ? text.utf8() : "the arguments are not JSON";
}

// A function of the engine's C API: the arguments come to it as the
// engine's own values, and their JSON text out of it as UTF-16.
JSValueRef to_json(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                   const JSValueRef arguments[], JSValueRef*) {
  guarded("page arguments", [&] {
    JSValueRef thrown = nullptr;
    const JsString json(JSValueCreateJSONString(
        context, count > 0 ? arguments[0] : JSValueMakeUndefined(context), 0, &thrown));
    if (json) {
      arguments_text() = {true, json.utf8()};
    } else {
      arguments_text() = {
          false, thrown != nullptr ? message_of(context, thrown) : "the arguments are not JSON"};
    }
  });
  return JSValueMakeUndefined(context);
}

// The JSON text of a page's arguments, or why they have none.
ArgumentsText json_of(const Document& document, JSCValue* args) {
  arguments_text() = {false, "the arguments are not JSON"};
  JSCValue* function = document.bridge_to_json.get();
  if (function != nullptr && jsc_value_is_function(function)) {
    GRef<JSCValue>::adopt(jsc_value_function_call(function, JSC_TYPE_VALUE, args, G_TYPE_NONE));
  }
  return std::exchange(arguments_text(), {});
}

// Gives the bridge world of `frame` its to_json.
void define_to_json(WebKitFrame* frame, WebKitScriptWorld* world) {
  // The C API's context of the world: the GLib API gives no way to it.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_context_for_script_world(frame, world);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (context == nullptr) return;
  JSStringRef name = JSStringCreateWithUTF8CString(kToJsonName);
  JSObjectSetProperty(
      context, JSContextGetGlobalObject(context), name,
      JSObjectMakeFunctionWithCallback(context, name, to_json),
      kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum | kJSPropertyAttributeDontDelete,
      nullptr);
  JSStringRelease(name);
}

// send(command, args) -> Promise: carries one request of the document with
// its origin at the time of the call and the key its bridge gave. The command
// is taken whole: as a C string it would end at its first NUL.
JSCValue* send(JSCValue* command, JSCValue* args, gpointer link) {
  return guarded<JSCValue*>("page request", nullptr, [&]() -> JSCValue* {
    JSCContext* context = jsc_context_get_current();
    auto pending = std::make_unique<Pending>();
    JSCValue* promise = jsc_value_new_promise(context, capture_ends, pending.get());
    const auto document = static_cast<DocumentLink*>(link)->lock();
    if (document == nullptr || !document->bridge_invoke || document->page == nullptr) {
      settle(*pending, false, error_json("the page's document is gone").c_str());
      return promise;
    }
    ArgumentsText body = json_of(*document, args);
    if (!body.ok) {
      settle(*pending, false, error_json(body.text.c_str()).c_str());
      return promise;
    }
    GBytesOwned name{jsc_value_to_string_as_bytes(command)};
    if (!name) {
      settle(*pending, false, script_error(context, "the command is not text").c_str());
      return promise;
    }
    // A message carries bounded arguments.
    if (body.text.size() <= messages::kInvokeMessageMaxBody) {
      send_as_message(*document, name.get(), std::move(body.text), std::move(pending));
    } else {
      send_through_bridge(*document, name.get(), body.text, std::move(pending));
    }
    return promise;
  });
}

constexpr const char* kWindowLabelKey = "shell-window-label";

// label() -> the label of the document's window, or undefined until the UI
// process has named it: the page surface then keeps the one its bridge gave.
JSCValue* window_label(gpointer link) {
  JSCContext* context = jsc_context_get_current();
  const auto document = static_cast<DocumentLink*>(link)->lock();
  const auto* label =
      document != nullptr && document->page != nullptr
          ? static_cast<const char*>(g_object_get_data(G_OBJECT(document->page), kWindowLabelKey))
          : nullptr;
  return label != nullptr ? jsc_value_new_string(context, label) : jsc_value_new_undefined(context);
}

// adopt(handler) -> number: the document keeps the handler for its events.
guint adopt(JSCValue* handler, gpointer link) {
  const auto document = static_cast<DocumentLink*>(link)->lock();
  if (document == nullptr) return 0;
  const std::uint64_t number = document->next_handler++;
  document->handlers.insert_or_assign(number, GRef<JSCValue>::share(handler));
  return static_cast<guint>(number);
}

// drop(number): the document lets the handler go.
void drop(guint number, gpointer link) {
  if (const auto document = static_cast<DocumentLink*>(link)->lock()) {
    document->handlers.erase(number);
  }
}

GRef<JSCValue> native(JSCContext* context, const char* name, GCallback callback,
                      const std::shared_ptr<Document>& document, GType result, guint count,
                      GType first = G_TYPE_NONE, GType second = G_TYPE_NONE) {
  return GRef<JSCValue>::adopt(
      jsc_value_new_function(context, name, callback, new DocumentLink(document),
                             delete_as<DocumentLink>, result, count, first, second));
}

void define(JSCValue* object, const char* name, JSCValue* value) {
  jsc_value_object_define_property_data(
      object, name,
      static_cast<JSCValuePropertyFlags>(JSC_VALUE_PROPERTY_ENUMERABLE |
                                         JSC_VALUE_PROPERTY_WRITABLE |
                                         JSC_VALUE_PROPERTY_CONFIGURABLE),
      value);
}

// The natives object the page surface is called with.
GRef<JSCValue> natives_for(JSCContext* context, const std::shared_ptr<Document>& document) {
  GRef<JSCValue> natives = GRef<JSCValue>::adopt(jsc_value_new_object(context, nullptr, nullptr));
  define(natives.get(), "send",
         native(context, "send", G_CALLBACK(send), document, JSC_TYPE_VALUE, 2, JSC_TYPE_VALUE,
                JSC_TYPE_VALUE)
             .get());
  define(
      natives.get(), "adopt",
      native(context, "adopt", G_CALLBACK(adopt), document, G_TYPE_UINT, 1, JSC_TYPE_VALUE).get());
  define(natives.get(), "drop",
         native(context, "drop", G_CALLBACK(drop), document, G_TYPE_NONE, 1, G_TYPE_UINT).get());
  define(natives.get(), "label",
         native(context, "label", G_CALLBACK(window_label), document, JSC_TYPE_VALUE, 0).get());
  return natives;
}

struct AttachTarget {
  PageBridge* bridge;
  std::uint64_t frame_id;
};

}  // namespace

PageBridge::PageBridge(const std::string& world_name)
    : world_(GRef<WebKitScriptWorld>::adopt(webkit_script_world_new_with_name(world_name.c_str()))),
      documents_([](WebKitWebPage* page, const std::string& document) {
        webkit_web_page_send_message_to_view(
            page,
            webkit_user_message_new(messages::kDocumentGone,
                                    g_variant_new(messages::kDocumentGoneFormat, document.c_str())),
            nullptr, nullptr, nullptr);
      }) {}

void PageBridge::set_window_label(WebKitWebPage* page, const char* label) {
  g_object_set_data_full(G_OBJECT(page), kWindowLabelKey, g_strdup(label), g_free);
}

void PageBridge::document_began(WebKitWebPage* page, WebKitFrame* frame) {
  documents_.begin(page, frame);
  // Gives the bridge world its global now, in case the engine makes it only
  // when the bridge script runs.
  GRef<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world_.get()));
  bridge_world_cleared(frame);
}

void PageBridge::bridge_world_cleared(WebKitFrame* frame) {
  define_to_json(frame, world_.get());
  GRef<JSCContext> context =
      GRef<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world_.get()));
  const std::string name(kBridgeAttachName);
  GRef<JSCValue> function = GRef<JSCValue>::adopt(jsc_value_new_function(
      context.get(), name.c_str(), G_CALLBACK(attach),
      new AttachTarget{this, webkit_frame_get_id(frame)}, delete_as<AttachTarget>, G_TYPE_NONE, 3,
      G_TYPE_STRING, JSC_TYPE_VALUE, G_TYPE_STRING));
  jsc_context_set_value(context.get(), name.c_str(), function.get());
}

void PageBridge::attach(const char* surface, JSCValue* invoke, const char* key, gpointer target) {
  guarded("page surface", [&] {
    const auto& [bridge, frame_id] = *static_cast<AttachTarget*>(target);
    bridge->attach_surface(frame_id, surface, invoke, key);
  });
}

// Once per document: the page world gets its surface, built on natives that
// serve this document only.
void PageBridge::attach_surface(std::uint64_t frame_id, const char* surface, JSCValue* invoke,
                                const char* key) {
  const auto document = documents_.current(frame_id);
  if (document == nullptr || document->frame == nullptr || document->bridge_invoke ||
      !jsc_value_is_function(invoke) || key == nullptr) {
    return;
  }
  document->bridge_invoke = GRef<JSCValue>::share(invoke);
  // Taken once: a lookup in the bridge world's global would cost each call.
  document->bridge_to_json =
      GRef<JSCValue>::adopt(jsc_context_get_value(jsc_value_get_context(invoke), kToJsonName));
  document->invoke_key = key;
  GRef<JSCContext> page = GRef<JSCContext>::adopt(webkit_frame_get_js_context(document->frame));
  GRef<JSCValue> factory = GRef<JSCValue>::adopt(jsc_context_evaluate(page.get(), surface, -1));
  if (factory && jsc_value_is_function(factory.get())) {
    GRef<JSCValue> natives = natives_for(page.get(), document);
    GRef<JSCValue>::adopt(
        jsc_value_function_call(factory.get(), JSC_TYPE_VALUE, natives.get(), G_TYPE_NONE));
  }
  clear_exception(page.get(), "page surface");
}

void PageBridge::deliver(WebKitWebPage* page, const std::string& id, std::uint64_t number,
                         const char* event, const char* payload_json) const {
  const auto document = documents_.find(id);
  if (document == nullptr || document->page != page) return;
  const auto found = document->handlers.find(number);
  if (found == document->handlers.end()) return;
  // Held for the call: the handler may end its own document.
  const GRef<JSCValue> handler = found->second;
  if (!jsc_value_is_function(handler.get())) return;
  JSCContext* context = jsc_value_get_context(handler.get());
  GRef<JSCValue> payload = GRef<JSCValue>::adopt(jsc_value_new_from_json(context, payload_json));
  if (!payload) {
    clear_exception(context, "event payload");
    return;
  }
  GRef<JSCValue> argument = GRef<JSCValue>::adopt(jsc_value_new_object(context, nullptr, nullptr));
  define(argument.get(), "event",
         GRef<JSCValue>::adopt(jsc_value_new_string(context, event)).get());
  define(argument.get(), "payload", payload.get());
  GRef<JSCValue>::adopt(
      jsc_value_function_call(handler.get(), JSC_TYPE_VALUE, argument.get(), G_TYPE_NONE));
  clear_exception(context, "event handler");
}

}  // namespace shell::gtk
