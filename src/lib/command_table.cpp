/*
 * Maps the page's bare command names to handlers in a fixed table and runs the entry whose name
 * matches, moving the request into it. restart_app and update_state are defined here; the other
 * handlers come from their own modules.
 */
#include "lib/command_table.hpp"

#include <array>
#include <string_view>

#include "app_icon/app_icon_commands.hpp"
#include "auto_update/install_update_now.hpp"
#include "auto_update/update_readiness.hpp"
#include "row_cache/open_row_cache.hpp"
#include "web_auth/sign_in_with_web_session.hpp"

namespace ume {

namespace {

using Command = void (*)(shell::AppHandle& app, shell::InvokeRequest request);

// The process is replaced: the page must not hear that the command ended.
void restart_app(shell::AppHandle& app, shell::InvokeRequest request) {
  request.responder.leave_unanswered();
  app.relaunch();
}

void update_state(shell::AppHandle& app, shell::InvokeRequest request) {
  // No UpdateReadiness state, or no version in it, answers JSON null; otherwise the version text
  // is the answer.
  const auto readiness = app.state().get<UpdateReadiness>();
  const auto version = readiness ? readiness->version() : std::nullopt;
  request.responder.resolve(version ? nlohmann::json(*version) : nlohmann::json());
}

struct Entry {
  std::string_view name;
  Command run;
};

// The names are all distinct, so at most one entry matches a request; adding a command means
// raising the count with it.
constexpr std::array<Entry, 7> kCommands = {{
    {"restart_app", restart_app},
    {"update_state", update_state},
    {"open_row_cache", open_row_cache},
    {"install_update_now", install_update_now},
    {"sign_in_with_web_session", sign_in_with_web_session},
    {"set_native_app_icon", set_native_app_icon},
    {"native_app_icon_status", native_app_icon_status},
}};

}  // namespace

bool dispatch_command(shell::AppHandle& app, shell::InvokeRequest& request) {
  for (const Entry& entry : kCommands) {
    if (request.command == entry.name) {
      // The request is moved into the handler, so the caller must not use it after a true return.
      entry.run(app, std::move(request));
      return true;
    }
  }
  // On false the request is left untouched, for the shell to answer.
  return false;
}

}  // namespace ume
