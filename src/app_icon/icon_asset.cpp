/*
 * Finds the image file for an icon name in the resource directory, without checking the name
 * itself.
 */
#include "app_icon/icon_asset.hpp"

#include <string>

#include "app_icon/app_icon_texts.hpp"
#include "app_icon/icon_places.hpp"

namespace ume {

util::Result<std::filesystem::path> resolve_app_icon_asset(const shell::AppHandle& app,
                                                           std::string_view name) {
  auto resources = resolve_resource_dir(app);
  if (!resources) return util::Error{kIconNoResourceDir + resources.error()};
  // For example, "moss" becomes <resources>/app-icons/moss.png.
  std::filesystem::path image = *resources / kIconAssetFolder / (std::string(name) + ".png");
  std::error_code error;
  // A check that cannot run sets error and returns false, which also reports a missing asset.
  if (!std::filesystem::is_regular_file(image, error)) return util::Error{kMissingIconAsset};
  return image;
}

}  // namespace ume
