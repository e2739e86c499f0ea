/*
 * Puts a chosen image on the running application and then on its bundle, and wraps that in work
 * meant for the main thread, which reports its outcome through a one-shot sender.
 */
#include "app_icon/apply_app_icon.hpp"

#include "app_icon/app_icon_texts.hpp"
#include "app_icon/bundle_icon.hpp"
#include "app_icon/icon_places.hpp"

namespace ume {

util::Status apply_app_icon(const shell::AppHandle& app,
                            const std::optional<std::string>& image_file, bool bundle_icon_too) {
  // The application's icon is tried first, so an unreadable image returns before the bundle is
  // touched.
  if (!app.set_app_icon(image_file)) return util::Error{kUnreadableIconAsset};
  if (!bundle_icon_too) return util::ok_status();
  if (const auto bundle = main_bundle_app_path(app)) set_bundle_icon(app, *bundle, image_file);
  return util::ok_status();
}

std::function<void()> apply_app_icon_on_main_thread(
    shell::AppHandle app, std::optional<std::string> image_file,
    shell::OneAnswer<util::Status>::Sender outcome) {
  return [app = std::move(app), image_file = std::move(image_file), outcome] {
    // The main-thread check comes before any icon call is made.
    if (!app.is_main_thread()) {
      outcome.send(util::Error{kIconNotMainThread});
      return;
    }
    outcome.send(apply_app_icon(app, image_file, true));
  };
}

}  // namespace ume
