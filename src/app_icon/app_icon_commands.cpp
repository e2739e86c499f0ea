/*
 * Runs the page's two icon commands on pooled tasks. A change goes through one serial queue held
 * in the app's managed state: its name is checked and its image found on the task, the image is
 * applied on the main thread while the task waits for the outcome, and only then is the choice
 * saved. A status read is spawned straight on the pool, outside that queue, and reads the saved
 * choice. Both answer through the same writer, or reject with the error's text.
 */
#include "app_icon/app_icon_commands.hpp"

#include "app_icon/app_icon_names.hpp"
#include "app_icon/app_icon_texts.hpp"
#include "app_icon/apply_app_icon.hpp"
#include "app_icon/icon_asset.hpp"
#include "app_icon/saved_choice.hpp"
#include "shell/command_args.hpp"
#include "shell/serial_queue.hpp"

namespace ume {

namespace {

// Managed state, made by the first call: the icon changes, one at a time.
struct IconChanges {
  explicit IconChanges(shell::TaskPool& pool) : queue(pool) {}
  shell::SerialQueue queue;
};

// Every call builds a candidate IconChanges for insert, and the queue returned is always the one
// the state holds afterwards.
const shell::SerialQueue& icon_changes(const shell::AppHandle& app) {
  (void)app.state().insert(std::make_shared<IconChanges>(app.tasks()));
  return app.state().get<IconChanges>()->queue;
}

util::Status apply_on_main_thread(const shell::AppHandle& app,
                                  const std::optional<std::string>& image_file) {
  shell::OneAnswer<util::Status> outcome;
  // run_on_main returning false means the posted work never reaches the main thread, so this
  // returns without waiting on the outcome.
  if (!app.run_on_main(apply_app_icon_on_main_thread(app, image_file, outcome.sender()))) {
    return util::Error{std::string(kIconDispatchFailed) + shell::kEventLoopGone};
  }
  auto applied = outcome.receive();
  // No value means the posted work was dropped unrun and no sender is left.
  if (!applied) return util::Error{kIconNoResponse};
  return std::move(*applied);
}

util::Result<AppIconStatus> change_app_icon(const shell::AppHandle& app,
                                            const shell::InvokeRequest& request) {
  auto name = shell::optional_string_arg(request, "iconName");
  if (!name) return util::Error{name.error()};
  std::optional<std::string> image_file;
  // An absent or null name skips the check and the lookup, leaving image_file empty, which applies
  // the default icon.
  if (*name) {
    if (!is_app_icon_name(**name)) return util::Error{kInvalidIconName};
    auto asset = resolve_app_icon_asset(app, **name);
    if (!asset) return util::Error{asset.error()};
    image_file = asset->string();
  }
  // Applying comes before saving, so a failed apply leaves the saved choice untouched.
  if (util::Status applied = apply_on_main_thread(app, image_file); !applied) {
    return util::Error{applied.error()};
  }
  // If saving fails, the icon is already applied, yet the page gets the error.
  if (util::Status saved = save_app_icon_choice(app, *name); !saved) {
    return util::Error{saved.error()};
  }
  return AppIconStatus{.supported = true, .current = *name};
}

void answer(shell::InvokeRequest& request, const util::Result<AppIconStatus>& status) {
  if (!status) return request.responder.reject(status.error());
  request.responder.resolve_json_text(write_app_icon_status(*status));
}

}  // namespace

std::string write_app_icon_status(const AppIconStatus& status) {
  const nlohmann::json current =
      status.current ? nlohmann::json(*status.current) : nlohmann::json();
  // For example, current "moss" gives {"supported":true,"current":"moss"}, and no current gives
  // "current":null.
  return std::string(R"({"supported":)") + (status.supported ? "true" : "false") +
         R"(,"current":)" + shell::json_text(current) + "}";
}

void set_native_app_icon(shell::AppHandle& app, shell::InvokeRequest request) {
  (void)icon_changes(app).submit([app, request = std::move(request)]() mutable {
    answer(request, change_app_icon(app, request));
  });
}

void native_app_icon_status(shell::AppHandle& app, shell::InvokeRequest request) {
  app.tasks().spawn([app, request = std::move(request)]() mutable {
    answer(request, AppIconStatus{.supported = true, .current = read_saved_app_icon(app)});
  });
}

}  // namespace ume
