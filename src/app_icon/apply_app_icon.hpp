#pragma once
// Putting an icon on the running application and, when asked, on its bundle.
// Main thread.

#include <functional>
#include <optional>
#include <string>

#include "shell/app.hpp"
#include "shell/one_answer.hpp"
#include "util/result.hpp"

namespace ume {

// The image is read first: "app_icon_unreadable_asset" when it is no image,
// and then nothing changes. nullopt gives back the default icon (and removes
// the bundle's custom icon). Outside a bundle only the application's icon
// changes; a bundle that refuses its icon still answers success.
util::Status apply_app_icon(const shell::AppHandle& app,
                            const std::optional<std::string>& image_file, bool bundle_icon_too);

// What a command posts to the main thread: applies the image with the bundle's
// icon too and sends the outcome ("app_icon_not_main_thread" when it runs
// elsewhere). Dropped unrun, it sends nothing, and the receiver sees no sender left.
std::function<void()> apply_app_icon_on_main_thread(shell::AppHandle app,
                                                    std::optional<std::string> image_file,
                                                    shell::OneAnswer<util::Status>::Sender outcome);

}  // namespace ume
