#pragma once
// The page's two icon commands. Both answer the status object
// {"supported":true,"current":<name or null>}.
//
// set_native_app_icon {iconName}: a name of kAppIconNames, or null/absent for
// the default icon. It checks the name and finds its image (changing nothing
// on an error), applies it on the main thread (the bundle's icon too), then
// saves the choice. Calls run one at a time in the order they came, so the
// saved choice always names the icon shown.
// native_app_icon_status: the saved choice (null when there is none).

#include <optional>
#include <string>

#include "shell/app.hpp"
#include "shell/invoke.hpp"

namespace ume {

struct AppIconStatus {
  bool supported = true;
  std::optional<std::string> current;
};

// Compact JSON, "supported" before "current".
std::string write_app_icon_status(const AppIconStatus& status);

void set_native_app_icon(shell::AppHandle& app, shell::InvokeRequest request);
void native_app_icon_status(shell::AppHandle& app, shell::InvokeRequest request);

}  // namespace ume
