#pragma once
// A shell application on the headless backend, with a main window, for tests
// of the hooks and windows.

#include <memory>
#include <optional>
#include <string>

#include "shell/app_builder.hpp"
#include "shell/headless/headless_platform.hpp"
#include "shell/headless/manual_task_pool.hpp"

namespace shell_test {

struct HeadlessApp {
  shell::headless::HeadlessPlatform* platform = nullptr;
  std::optional<shell::App> app;

  // Builds `builder` with a permissive check and runs its (empty) loop;
  // `main_hooks` become the main window's own.
  explicit HeadlessApp(shell::AppBuilder builder, shell::WebviewHooks main_hooks = {},
                       std::optional<shell::Image> default_icon = std::nullopt) {
    auto owned = std::make_unique<shell::headless::HeadlessPlatform>();
    platform = owned.get();
    shell::ShellConfig config;
    config.page_api_name = "__APP__";
    config.permission_check = [](const shell::CallerInfo&) { return util::ok_status(); };
    config.default_icon = std::move(default_icon);
    app.emplace(std::move(builder)
                    .build(std::move(config), std::move(owned),
                           std::make_unique<shell::headless::ManualTaskPool>())
                    .value());
    app->run();
    shell::WindowConfig main;
    main.label = "main";
    handle().window_builder(main).hooks(std::move(main_hooks)).build().value();
  }

  shell::AppHandle handle() const { return app->handle(); }
};

inline shell::WindowConfig window_config(std::string label) {
  shell::WindowConfig config;
  config.label = std::move(label);
  return config;
}

}  // namespace shell_test
