#pragma once
// The icon a file manager shows for the bundle folder. The chosen image is
// copied into the bundle as ".folder-icon.png" (whose presence means the
// bundle has a custom icon), named by the bundle's ".directory" file for the
// desktops that read one, and by the folder's metadata through the shell for
// those that keep it (GNOME Files). A desktop's refusal is not reported.

#include <filesystem>
#include <optional>
#include <string>

#include "shell/app.hpp"

namespace ume {

inline constexpr const char* kBundleIconFile = ".folder-icon.png";
inline constexpr const char* kBundleDirectoryFile = ".directory";

// nullopt removes the custom icon, all three parts of it.
void set_bundle_icon(const shell::AppHandle& app, const std::filesystem::path& bundle,
                     const std::optional<std::string>& image_file);

// Following symbolic links; false too when the file cannot be examined.
bool has_bundle_icon(const std::filesystem::path& bundle);

}  // namespace ume
