#include "shell/ipc_router.hpp"

#include <algorithm>

#include "shell/app_core.hpp"
#include "shell/core_commands.hpp"

namespace shell {

namespace {

bool is_visible_ascii_or_tab(char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e); }

// The JSON arguments: an object, or nothing at all.
util::Result<nlohmann::json> parse_arguments(std::string_view command, const std::string& body) {
  if (body.empty()) return nlohmann::json::object();
  auto args = nlohmann::json::parse(body, nullptr, false);
  if (args.is_discarded() || !args.is_object()) {
    return util::Error{"invalid args for command " + std::string(command) +
                       ": the arguments must be a JSON object"};
  }
  return args;
}

struct PluginCommand {
  std::string_view plugin;
  std::string_view command;
};

std::optional<PluginCommand> split_plugin_command(std::string_view key) {
  constexpr std::string_view kPrefix = "plugin:";
  if (!key.starts_with(kPrefix)) return std::nullopt;
  key.remove_prefix(kPrefix.size());
  const std::size_t bar = key.find('|');
  if (bar == std::string_view::npos) return PluginCommand{key, {}};
  return PluginCommand{key.substr(0, bar), key.substr(bar + 1)};
}

void dispatch(AppCore& core, InvokeRequest request) {
  AppHandle app = core.handle();
  const std::string key = request.command;
  if (const auto target = split_plugin_command(key)) {
    if (const CoreCommandFn* core_command = find_core_command(key)) {
      (*core_command)(core, std::move(request));
      return;
    }
    for (const Plugin& plugin : core.parts().plugins) {
      if (plugin.name != target->plugin) continue;
      const auto command = plugin.commands.find(target->command);
      if (command != plugin.commands.end()) {
        command->second(app, std::move(request));
        return;
      }
    }
  } else if (core.parts().command_handler && core.parts().command_handler(app, request)) {
    return;
  }
  request.responder.reject(command_not_found_error(key));
}

}  // namespace

util::Result<util::Url> page_url_from_origin_header(std::optional<std::string_view> header) {
  if (!header) return util::Error{"missing Origin header"};
  if (!std::all_of(header->begin(), header->end(), is_visible_ascii_or_tab)) {
    return util::Error{"Origin header value must be a string"};
  }
  auto url = util::parse_url(*header);
  if (!url) return util::Error{"Origin header is not a valid URL"};
  return std::move(*url);
}

std::string command_not_found_error(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

std::string invalid_argument_error(std::string_view command, std::string_view argument,
                                   std::string_view problem) {
  return "invalid args `" + std::string(argument) + "` for command `" + std::string(command) +
         "`: " + std::string(problem);
}

void route_ipc_request(AppCore& core, IpcRequest request, IpcRespond respond) {
  if (request.invoke_key && *request.invoke_key != core.invoke_key()) {
    respond(403, "");
    return;
  }
  Responder responder(std::move(respond));
  if (!request.invoke_key) {
    responder.reject("missing invoke key");
    return;
  }
  const auto page_url = page_url_from_origin_header(request.origin);
  if (!page_url) {
    responder.reject(page_url.error());
    return;
  }
  const auto window = core.window_of_webview(request.webview_label);
  if (!window) {
    responder.reject("unknown webview \"" + request.webview_label + "\"");
    return;
  }
  if (core.config().permission_check) {
    const util::Status allowed = core.config().permission_check(
        {request.command, *window, request.webview_label, *page_url});
    if (!allowed) {
      responder.reject(allowed.error());
      return;
    }
  }
  auto args = parse_arguments(request.command, request.body);
  if (!args) {
    responder.reject(args.error());
    return;
  }
  dispatch(core, InvokeRequest{std::move(request.command), std::move(*args), *window,
                               std::move(request.webview_label), std::move(responder)});
}

}  // namespace shell
