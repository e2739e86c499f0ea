/*
 * Acts on a download by the navigation classifier's verdict: in-app downloads proceed, external
 * ones are opened by the system and refused here, and blocked ones are refused.
 */
#include "lib/download_policy.hpp"

#include "lib/open_externally.hpp"
#include "lib/url_classifier.hpp"

namespace ume {

shell::DownloadVerdict download_policy(shell::AppHandle& app, const NavigationSettings& settings,
                                       const shell::DownloadRequest& download) {
  switch (classify_navigation_url(download.url, settings.site_host)) {
    case NavigationVerdict::InApp:
      return shell::DownloadVerdict::allow();
    case NavigationVerdict::External:
      open_externally(app, download.url.href());
      return shell::DownloadVerdict::refuse();
    case NavigationVerdict::Blocked:
      break;
  }
  // Blocked breaks out to here, and so would any value outside the listed cases; both are refused.
  return shell::DownloadVerdict::refuse();
}

}  // namespace ume
