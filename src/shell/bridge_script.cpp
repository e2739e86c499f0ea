#include "shell/bridge_script.hpp"

#include <nlohmann/json.hpp>

#include "shell/shell_config.hpp"

namespace shell {

namespace {

// Runs in the page's world: built-ins are taken when the document begins,
// before any script of the page. `natives` holds the document's own native
// functions: send(command, args) -> Promise, adopt(handler) -> number,
// drop(number), label() -> the window's label when the backend knows it
// (LABEL is the one this script was made for, which a page's new window,
// run on its opener's scripts, does not share).
constexpr std::string_view kSurfaceBody = R"JS(
  const apply = Reflect.apply;
  if (apply(Object.prototype.hasOwnProperty, window, [API])) return;
  const freeze = Object.freeze;
  const define = Object.defineProperty;
  const then = Promise.prototype.then;
  const text = String;
  const wellFormed = String.prototype.toWellFormed;
  const send = natives.send;
  const adopt = natives.adopt;
  const drop = natives.drop;
  const windowLabel = natives.label;
  const after = (promise, resolved, rejected) => apply(then, promise, [resolved, rejected]);

  // A lone surrogate has no UTF-8 form, and the engine would end the name
  // there: it becomes U+FFFD, and the name reaches the shell whole.
  const invoke = (command, args = {}) => send(apply(wellFormed, text(command), []), args);

  const listen = (event, handler) => {
    const id = adopt(handler);
    return after(invoke('plugin:event|listen', { event, handler: id }),
      (eventId) => () => {
        drop(id);
        return invoke('plugin:event|unlisten', { event, eventId });
      },
      (error) => {
        drop(id);
        throw error;
      });
  };

  const once = (event, handler) => {
    let fired = false;
    let unlisten = null;
    return after(listen(event, (payload) => {
      if (fired) return;
      fired = true;
      if (unlisten) unlisten();
      handler(payload);
    }), (stop) => {
      unlisten = stop;
      if (fired) stop();
      return stop;
    });
  };

  const emit = (event, payload) => invoke('plugin:event|emit', { event, payload });

  const currentWindow = () => freeze({
    label: windowLabel() ?? LABEL,
    close: () => invoke('plugin:window|close'),
    minimize: () => invoke('plugin:window|minimize'),
    toggleMaximize: () => invoke('plugin:window|toggle_maximize'),
    setFullscreen: (value) => invoke('plugin:window|set_fullscreen', { value: Boolean(value) }),
    startDragging: () => invoke('plugin:window|start_dragging'),
  });

  define(window, API, {
    value: freeze({
      invoke,
      event: freeze({ listen, once, emit }),
      window: freeze({ currentWindow }),
    }),
  });
)JS";

// Runs in the bridge's world, which no page code reaches. invoke(command,
// body, document, settle) sends one request of the document over the IPC
// scheme and gives settle(ok, text) the answer; a refused key gets none. The
// backend's side also gets the key for the requests it sends itself.
constexpr std::string_view kBridgeBody = R"JS(
  const post = fetch.bind(globalThis);
  const toJson = JSON.stringify;
  const encode = encodeURIComponent;
  const invoke = (command, body, document, settle) => {
    post(ENDPOINT, {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        'X-Invoke-Key': KEY,
        'X-Invoke-Command': encode(command),
        [DOCUMENT]: document,
      },
      body,
    }).then((response) => {
      if (response.status === 403) return;
      return response.text().then((text) => settle(response.ok, text));
    }).catch((error) => settle(false, toJson(String(error))));
  };
  globalThis[ATTACH](SURFACE, invoke, KEY);
)JS";

std::string surface_script(std::string_view api_name, std::string_view webview_label) {
  std::string script = "(natives) => {\n  'use strict';\n";
  script += "  const API = " + js_string_literal(api_name) + ";\n";
  script += "  const LABEL = " + js_string_literal(webview_label) + ";\n";
  script += kSurfaceBody;
  script += "}\n";
  return script;
}

}  // namespace

std::string js_string_literal(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string bridge_script(std::string_view api_name, std::string_view invoke_key,
                          std::string_view webview_label) {
  const std::string endpoint =
      std::string(kIpcScheme) + "://" + std::string(kAssetSchemeHost) + "/";
  std::string script = "(() => {\n  'use strict';\n";
  script += "  const KEY = " + js_string_literal(invoke_key) + ";\n";
  script += "  const ENDPOINT = " + js_string_literal(endpoint) + ";\n";
  script += "  const DOCUMENT = " + js_string_literal(kDocumentHeader) + ";\n";
  script += "  const ATTACH = " + js_string_literal(kBridgeAttachName) + ";\n";
  script +=
      "  const SURFACE = " + js_string_literal(surface_script(api_name, webview_label)) + ";\n";
  script += kBridgeBody;
  script += "})();\n";
  return script;
}

}  // namespace shell
