#pragma once
// What the main window does with a download: files of the application's own
// pages are saved where the shell proposes (a free name, so nothing is
// replaced), other sites' files go to the system's default handler, and the
// rest is cancelled. Main thread.

#include "lib/navigation_settings.hpp"
#include "shell/app.hpp"

namespace ume {

shell::DownloadVerdict download_policy(shell::AppHandle& app, const NavigationSettings& settings,
                                       const shell::DownloadRequest& download);

}  // namespace ume
