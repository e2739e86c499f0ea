/*
 * Hands a URL to the desktop's default handler through GIO, and turns a refusal into an error
 * naming the URL and GIO's reason.
 */
#include "shell/gtk/system_opener.hpp"

#include <gio/gio.h>

#include "shell/gtk/g_ref.hpp"

namespace shell::gtk {

util::Status open_with_default_handler(const std::string& url) {
  GErrorOwned error;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, error.out())) {
    return util::ok_status();
  }
  return util::Error{"cannot open " + url + ": " + message_of(error)};
}

}  // namespace shell::gtk
