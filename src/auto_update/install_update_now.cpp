#include "auto_update/install_update_now.hpp"

#include <atomic>
#include <memory>

#include "auto_update/update_pass.hpp"

namespace ume {

namespace {

// Set from a call's start until it fails. A call that gets as far as the
// restart keeps it set until the process ends: a second install would
// otherwise be unpacking when the restart ends the process.
struct InstallNowRunning {
  std::atomic<bool> running = false;
};

std::shared_ptr<InstallNowRunning> install_now_running(const shell::AppHandle& app) {
  (void)app.state().insert(std::make_shared<InstallNowRunning>());  // the first one stays
  return app.state().get<InstallNowRunning>();
}

void install_then_restart(const shell::AppHandle& app, shell::InvokeRequest request,
                          InstallNowRunning& flag) {
  if (auto installed = install_available_update(app); !installed) {
    // Cleared before the answer, so that a page retrying on it is not turned away.
    flag.running = false;
    request.responder.reject(installed.error());
    return;
  }
  // The process is replaced: the page must not hear that the command ended.
  request.responder.leave_unanswered();
  app.relaunch();
}

}  // namespace

void install_update_now(shell::AppHandle& app, shell::InvokeRequest request) {
  auto flag = install_now_running(app);
  if (flag->running.exchange(true)) {
    request.responder.reject(kInstallAlreadyRunning);
    return;
  }
  auto shared = std::make_shared<shell::InvokeRequest>(std::move(request));
  const util::Status started =
      app.spawn_thread(kInstallNowThreadName, [shared, flag](shell::AppHandle own) {
        install_then_restart(own, std::move(*shared), *flag);
      });
  if (!started) {
    flag->running = false;
    shared->responder.reject(started.error());
  }
}

}  // namespace ume
