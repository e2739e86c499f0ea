#pragma once
// ume assembled as `run` assembles it, on the headless backend, for the fuzz
// targets that come in through page requests. Each instance is built afresh,
// so that one input's state never leaks into the next (any command may change
// any state, even end the event loop); only what no instance changes is built
// once per process: the context and the shell configuration made from it. Its
// data directory is a scratch folder emptied when it goes.

#include <memory>
#include <optional>
#include <string>

#include "shell/app.hpp"
#include "shell/app_builder.hpp"
#include "shell/headless/headless_platform.hpp"
#include "shell/headless/manual_task_pool.hpp"

namespace ume::fuzz {

inline const std::string kSite = "https://site.test";
inline const std::string kStartScreen = "app://localhost";

class HeadlessUme {
 public:
  HeadlessUme();
  ~HeadlessUme();
  HeadlessUme(const HeadlessUme&) = delete;
  HeadlessUme& operator=(const HeadlessUme&) = delete;

  shell::AppHandle handle() const { return app_->handle(); }
  shell::headless::HeadlessPlatform& platform() { return *platform_; }
  // Runs posted work and pooled tasks until both are idle (or give up
  // after a bounded number of rounds: a task may keep posting work).
  void settle();
  // A page request carried as far as it goes; the reply when one came.
  std::optional<shell::headless::Reply> call(const std::string& webview,
                                             std::optional<std::string> command,
                                             std::shared_ptr<shell::headless::RequestBody> body,
                                             const std::string& origin);

 private:
  shell::headless::HeadlessPlatform* platform_ = nullptr;
  shell::headless::ManualTaskPool* tasks_ = nullptr;
  std::optional<shell::App> app_;
};

}  // namespace ume::fuzz
