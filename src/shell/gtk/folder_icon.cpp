/*
 * Sets or clears a folder's custom icon through GIO's "metadata::custom-icon" attribute, storing
 * the image as a URI, and returns an error naming the folder and GIO's message when the attribute
 * cannot be written.
 */
#include "shell/gtk/folder_icon.hpp"

#include <gio/gio.h>

#include "shell/gtk/g_ref.hpp"

namespace shell::gtk {

namespace {

constexpr const char* kCustomIcon = "metadata::custom-icon";

}  // namespace

util::Status set_folder_custom_icon(const std::string& folder,
                                    const std::optional<std::string>& image_file) {
  const auto target = GRef<GFile>::adopt(g_file_new_for_path(folder.c_str()));
  GErrorOwned error;
  gboolean set = FALSE;
  if (image_file) {
    const auto image = GRef<GFile>::adopt(g_file_new_for_path(image_file->c_str()));
    GChars uri(g_file_get_uri(image.get()));
    set = g_file_set_attribute_string(target.get(), kCustomIcon, uri.get(), G_FILE_QUERY_INFO_NONE,
                                      nullptr, error.out());
  } else {
    // The invalid type is GIO's way of unsetting an attribute.
    set = g_file_set_attribute(target.get(), kCustomIcon, G_FILE_ATTRIBUTE_TYPE_INVALID, nullptr,
                               G_FILE_QUERY_INFO_NONE, nullptr, error.out());
  }
  // The unset branch fails here too, the same way as setting.
  if (!set) return util::Error{"cannot set the icon of " + folder + ": " + message_of(error)};
  return util::ok_status();
}

}  // namespace shell::gtk
