#include "shell/bridge_script.hpp"

#include <nlohmann/json.hpp>

#include "shell/shell_config.hpp"

namespace shell {

namespace {

constexpr std::string_view kDeliverName = "__shell_deliver_event__";

// Fetch, JSON and the rest are taken before the page's own scripts run, so a
// page cannot wrap them to read the key.
constexpr std::string_view kBridgeBody = R"JS(
  if (Object.prototype.hasOwnProperty.call(window, API)) return;
  const post = window.fetch.bind(window);
  const toJson = JSON.stringify;
  const fromJson = JSON.parse;
  const encode = encodeURIComponent;
  const freeze = Object.freeze;
  const define = Object.defineProperty;
  const handlers = new Map();
  let nextHandler = 1;

  const invoke = (command, args = {}) => new Promise((resolve, reject) => {
    post(ENDPOINT, {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        'X-Invoke-Key': KEY,
        'X-Invoke-Command': encode(String(command)),
      },
      body: toJson(args === undefined ? {} : args),
    }).then((response) => {
      if (response.status === 403) return;
      return response.text().then((text) => {
        const value = text === '' ? null : fromJson(text);
        (response.ok ? resolve : reject)(value);
      });
    }).catch((error) => reject(String(error)));
  });

  const listen = (event, handler) => {
    const id = nextHandler++;
    handlers.set(id, handler);
    return invoke('plugin:event|listen', { event, handler: id }).then(
      (eventId) => () => {
        handlers.delete(id);
        return invoke('plugin:event|unlisten', { event, eventId });
      },
      (error) => {
        handlers.delete(id);
        throw error;
      });
  };

  const once = (event, handler) => {
    let fired = false;
    let unlisten = null;
    return listen(event, (payload) => {
      if (fired) return;
      fired = true;
      if (unlisten) unlisten();
      handler(payload);
    }).then((stop) => {
      unlisten = stop;
      if (fired) stop();
      return stop;
    });
  };

  const emit = (event, payload) => invoke('plugin:event|emit', { event, payload });

  const currentWindow = () => freeze({
    label: LABEL,
    close: () => invoke('plugin:window|close'),
    minimize: () => invoke('plugin:window|minimize'),
    toggleMaximize: () => invoke('plugin:window|toggle_maximize'),
    setFullscreen: (value) => invoke('plugin:window|set_fullscreen', { value: Boolean(value) }),
    startDragging: () => invoke('plugin:window|start_dragging'),
  });

  define(window, DELIVER, {
    value: (id, event) => {
      const handler = handlers.get(id);
      if (handler) handler(event);
    },
  });
  define(window, API, {
    value: freeze({
      invoke,
      event: freeze({ listen, once, emit }),
      window: freeze({ currentWindow }),
    }),
  });
)JS";

}  // namespace

std::string js_string_literal(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', true,
                                                nlohmann::json::error_handler_t::replace);
}

std::string bridge_script(std::string_view api_name, std::string_view invoke_key,
                          std::string_view webview_label) {
  const std::string endpoint =
      std::string(kIpcScheme) + "://" + std::string(kAssetSchemeHost) + "/";
  std::string script = "(() => {\n  'use strict';\n";
  script += "  const API = " + js_string_literal(api_name) + ";\n";
  script += "  const KEY = " + js_string_literal(invoke_key) + ";\n";
  script += "  const LABEL = " + js_string_literal(webview_label) + ";\n";
  script += "  const ENDPOINT = " + js_string_literal(endpoint) + ";\n";
  script += "  const DELIVER = " + js_string_literal(kDeliverName) + ";\n";
  script += kBridgeBody;
  script += "})();\n";
  return script;
}

std::string event_delivery_script(std::uint64_t page_handler, const Event& event) {
  const std::string deliver = "window[" + js_string_literal(kDeliverName) + "]";
  return deliver + " && " + deliver + "(" + std::to_string(page_handler) +
         ", { event: " + js_string_literal(event.name) + ", payload: " + event.payload + " });";
}

}  // namespace shell
