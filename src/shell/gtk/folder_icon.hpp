#pragma once
// The icon a file manager shows for a folder, as GIO keeps it: the attribute
// "metadata::custom-icon" (a file URI), which GNOME Files reads where GVfs's
// metadata service runs.

#include <optional>
#include <string>

#include "util/result.hpp"

namespace shell::gtk {

// nullopt removes the attribute. Fails with GIO's reason where the file
// system keeps no such metadata.
util::Status set_folder_custom_icon(const std::string& folder,
                                    const std::optional<std::string>& image_file);

}  // namespace shell::gtk
