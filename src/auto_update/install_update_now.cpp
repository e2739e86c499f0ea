#include "auto_update/install_update_now.hpp"

#include <chrono>

#include "auto_update/update_pass.hpp"

namespace ume {

namespace {

void install_then_restart(const shell::AppHandle& app, shell::InvokeRequest request) {
  if (auto installed = install_available_update(app); !installed) {
    request.responder.reject(installed.error());
    return;
  }
  app.relaunch();
  // The request stays unanswered while the process ends; its sleep ends when
  // the event loop does.
  while (app.clock().sleep_for(std::chrono::hours(1)) == shell::SleepEnd::Elapsed) {
  }
}

}  // namespace

void install_update_now(shell::AppHandle& app, shell::InvokeRequest request) {
  auto shared = std::make_shared<shell::InvokeRequest>(std::move(request));
  const util::Status started = app.spawn_thread(
      kInstallNowThreadName,
      [shared](shell::AppHandle own) { install_then_restart(own, std::move(*shared)); });
  if (!started) shared->responder.reject(started.error());
}

}  // namespace ume
