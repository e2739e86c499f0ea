/*
 * Hooks each started download's decide-destination signal. That handler proposes a free path in
 * the user's download folder, asks the platform delegate for a verdict, and then sets a
 * destination that may not overwrite or cancels. A path counts as taken when lstat succeeds, so
 * even a broken symlink blocks a name.
 */
#include "shell/gtk/downloads.hpp"

#include <glib/gstdio.h>

#include <optional>
#include <string>

#include "shell/download_destination.hpp"
#include "shell/gtk/g_ref.hpp"
#include "shell/gtk/guard.hpp"

namespace shell::gtk {

namespace {

std::string download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // Falls back to the home directory when no download folder is known.
  return folder != nullptr ? folder : g_get_home_dir();
}

bool path_taken(const std::string& path) {
  GStatBuf status;
  return g_lstat(path.c_str(), &status) == 0;
}

// nullopt: the download is cancelled.
std::optional<std::string> destination_of(WebKitDownload* download, const gchar* suggested_name,
                                          Host& host) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  const auto label = view != nullptr ? host.label_of(view) : std::nullopt;
  PlatformDelegate* delegate = host.delegate();
  auto url = util::parse_url(webkit_uri_request_get_uri(webkit_download_get_request(download)));
  // A download with no webview label, no delegate or an unparsable URL is cancelled.
  if (!label || delegate == nullptr || !url) return std::nullopt;
  DownloadRequest request{
      *label, std::move(*url),
      proposed_destination(download_folder(), suggested_name != nullptr ? suggested_name : "",
                           path_taken)};
  // The delegate sees the proposed path in the request, and that path is used again when the
  // verdict is Allow.
  return destination_for(delegate->on_download(request), request.destination, path_taken);
}

// Returns TRUE: the destination is set here, or the download is cancelled.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer host) {
  const auto destination = guarded<std::optional<std::string>>(
      "download destination", std::nullopt,
      [&] { return destination_of(download, suggested_name, *static_cast<Host*>(host)); });
  const GChars uri{destination ? g_filename_to_uri(destination->c_str(), nullptr, nullptr)
                               : nullptr};
  // A path that g_filename_to_uri cannot convert also cancels.
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // With overwriting off, a file that appears at the path after the check is not replaced.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer host) {
  // host is passed through as user data, so it must outlive every download.
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), host);
}

}  // namespace

void watch_downloads(WebKitWebContext* context, Host& host) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &host);
}

}  // namespace shell::gtk
