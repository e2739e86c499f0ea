#pragma once
// The user's icon choice, kept across restarts: the file "app-icon" in the
// application data directory holds exactly one icon name's bytes while a
// named icon is chosen, and is absent for the default icon.

#include <filesystem>
#include <optional>
#include <string>

#include "shell/app.hpp"
#include "util/result.hpp"

namespace ume {

// "app_icon_no_config_dir:" with the lookup's text when the data directory is unknown.
util::Result<std::filesystem::path> app_icon_config_path(const shell::AppHandle& app);

// The file's name, once white space around it is trimmed; nullopt when the
// file is missing or unreadable, or holds anything but one icon name. Never
// changes the file.
std::optional<std::string> read_icon_choice_file(const std::filesystem::path& file);
std::optional<std::string> read_saved_app_icon(const shell::AppHandle& app);

// A name replaces the file whole (its folders are made first); nullopt removes
// it, and a file already absent is fine. Errors: "app_icon_save_failed:" with
// the system's text.
util::Status write_icon_choice_file(const std::filesystem::path& file,
                                    const std::optional<std::string>& name);
util::Status save_app_icon_choice(const shell::AppHandle& app,
                                  const std::optional<std::string>& name);

}  // namespace ume
