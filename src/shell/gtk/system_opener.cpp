#include "shell/gtk/system_opener.hpp"

#include <gio/gio.h>

namespace shell::gtk {

util::Status open_with_default_handler(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return util::ok_status();
  util::Error failure{"cannot open " + url + ": " + (error != nullptr ? error->message : "")};
  g_clear_error(&error);
  return failure;
}

}  // namespace shell::gtk
