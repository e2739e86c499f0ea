/*
 * Reads the saved icon name, resolves its image among the resources and applies it on the main
 * thread. Any failure before the apply ends the call quietly, and only a failed apply is printed.
 */
#include "app_icon/restore_saved_app_icon.hpp"

#include <cstdio>

#include "app_icon/app_icon_texts.hpp"
#include "app_icon/apply_app_icon.hpp"
#include "app_icon/bundle_icon.hpp"
#include "app_icon/icon_asset.hpp"
#include "app_icon/icon_places.hpp"
#include "app_icon/saved_choice.hpp"

namespace ume {

void restore_saved_app_icon(shell::AppHandle& app) {
  if (!app.is_main_thread()) return;
  const auto name = read_saved_app_icon(app);
  if (!name) return;
  const auto image = resolve_app_icon_asset(app, *name);
  if (!image) return;
  const auto bundle = main_bundle_app_path(app);
  // Outside a bundle, only the running icon changes.
  const bool bundle_icon_too = bundle && !has_bundle_icon(*bundle);
  if (const util::Status applied = apply_app_icon(app, image->string(), bundle_icon_too);
      !applied) {
    std::fprintf(stderr, "%s%s\n", kIconRestoreFailed, applied.error().c_str());
  }
}

}  // namespace ume
