/*
 * Keeps the bundle folder's custom icon as a copied image, a ".directory" entry and folder
 * metadata set through the shell.
 */
#include "app_icon/bundle_icon.hpp"

#include <sys/stat.h>

#include "app_icon/whole_file.hpp"

namespace ume {

namespace {

void remove_bundle_icon(const shell::AppHandle& app, const std::filesystem::path& bundle) {
  (void)app.set_folder_icon(bundle.string(), std::nullopt);
  std::error_code ignored;
  // Errors are ignored, so removing files that are already missing still counts as done.
  std::filesystem::remove(bundle / kBundleDirectoryFile, ignored);
  std::filesystem::remove(bundle / kBundleIconFile, ignored);
}

}  // namespace

void set_bundle_icon(const shell::AppHandle& app, const std::filesystem::path& bundle,
                     const std::optional<std::string>& image_file) {
  if (!image_file) return remove_bundle_icon(app, bundle);
  // The image is copied into the bundle, and ".directory" names that copy rather than the source
  // file.
  const auto bytes = read_whole_file(*image_file);
  const std::filesystem::path copy = bundle / kBundleIconFile;
  // If the image cannot be read or the copy cannot be written, the function returns before
  // ".directory" or the folder metadata change.
  if (!bytes || !replace_file(copy, *bytes)) return;
  (void)replace_file(bundle / kBundleDirectoryFile,
                     "[Desktop Entry]\nIcon=" + copy.string() + "\n");
  (void)app.set_folder_icon(bundle.string(), copy.string());
}

bool has_bundle_icon(const std::filesystem::path& bundle) {
  struct stat status {};
  return ::stat((bundle / kBundleIconFile).c_str(), &status) == 0;
}

}  // namespace ume
