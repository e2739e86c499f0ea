/*
 * Assembles the shell on the headless backend for tests, and sends requests to the main window and
 * drives them to their replies. build keeps raw pointers to the platform and task pool it hands to
 * the App, so they must not be used after app is reset. recording_builder logs page-load hooks
 * into calls, and the permission check logs commands into checked_commands. start builds and runs
 * the app, after which call and carry turn the loop and the pool until an answer appears.
 */
#pragma once
// The shell assembled on the headless backend with two recording plugins, an
// application command handler and a permission check that refuses one command.

#include <optional>
#include <string>
#include <vector>

#include "shell/app_builder.hpp"
#include "shell/headless/headless_platform.hpp"
#include "shell/headless/manual_task_pool.hpp"

namespace shell_test {
const shell::EmbeddedAssets& fixture_assets();
}

namespace shell {

using headless::HeadlessPlatform;
using headless::ManualTaskPool;

inline WindowConfig window_config(std::string label) {
  WindowConfig config;
  config.label = std::move(label);
  return config;
}

inline const std::string kOrigin = "https://site.test";

struct Harness {
  HeadlessPlatform* platform = nullptr;
  ManualTaskPool* tasks = nullptr;
  std::vector<std::string> calls;             // what the hooks saw, in order
  std::vector<std::string> checked_commands;  // what the permission check saw, in order
  std::optional<App> app;

  util::Result<App> build(AppBuilder builder) {
    auto owned_platform = std::make_unique<HeadlessPlatform>();
    auto owned_tasks = std::make_unique<ManualTaskPool>();
    platform = owned_platform.get();
    tasks = owned_tasks.get();
    ShellConfig config;
    config.windows = {window_config("main")};
    config.assets = shell_test::fixture_assets();
    config.page_api_name = "__APP__";
    // The check captures this, so a Harness must stay where it is while its App is alive.
    config.permission_check = [this](const CallerInfo& call) -> util::Status {
      checked_commands.emplace_back(call.command);
      // Only the command named "forbidden" is refused. Every command is recorded, refused or not.
      if (call.command == "forbidden") return util::Error{"Command forbidden not allowed"};
      return util::ok_status();
    };
    return std::move(builder).build(std::move(config), std::move(owned_platform),
                                    std::move(owned_tasks));
  }

  AppBuilder recording_builder() {
    AppBuilder builder;
    for (const char* name : {"first", "second"}) {
      builder.plugin(
          PluginBuilder(name)
              .page_script(std::string("/*") + name + "*/", true)
              .hooks({.on_page_load =
                          [this, name](AppHandle&, const PageLoad& load) {
                            calls.push_back(
                                std::string(name) +
                                (load.event == PageLoadEvent::Started ? " started" : " finished"));
                          }})
              .command("echo",
                       [](AppHandle&, InvokeRequest request) {
                         // echo answers with the JSON text of its arguments, unchanged.
                         request.responder.resolve_json_text(std::string(request.args.text()));
                       })
              .build()
              .value());
    }
    builder.hooks({.on_page_load = [this](AppHandle&, const PageLoad& load) {
      calls.push_back(load.event == PageLoadEvent::Started ? "app started" : "app finished");
    }});
    builder.command_handler([](AppHandle&, InvokeRequest& request) {
      // Returning false declines every command but hello.
      if (request.command != "hello") return false;
      request.responder.resolve("hi");
      return true;
    });
    builder.setup([](AppHandle& app) -> util::Status {
      // setup builds the first configured window, main, and fails with the window builder's error
      // if that build fails.
      auto main = app.window_builder(app.window_configs().front()).build();
      return main ? util::ok_status() : util::Status(util::Error{main.error()});
    });
    return builder;
  }

  void start() {
    app.emplace(build(recording_builder()).value());
    ASSERT_EQ(app->run(), 0);
  }

  headless::Reply call(std::optional<std::string> command,
                       const nlohmann::json& args = nlohmann::json::object(),
                       std::optional<std::string> origin = kOrigin,
                       std::optional<std::optional<std::string>> key = std::nullopt) {
    return carry(platform->send_request("main", command, args, std::move(origin), std::move(key)));
  }

  // A sent request carried to its answer.
  headless::Reply carry(int request) {
    // Work can pass from the loop to a pool task and back, so the loop is run again after the pool
    // is drained.
    platform->run_pending();
    tasks->run_all();
    platform->run_pending();
    auto reply = platform->reply(request);
    // A request still unanswered gives status 0 with the body "<no reply>".
    return reply ? *reply : headless::Reply{0, "<no reply>"};
  }
};

}  // namespace shell
