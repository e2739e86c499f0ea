/*
 * Keeps the icon choice in one file under the application data directory. Reads trim the text and
 * accept it only if it is a known icon name. Writes replace the file whole, or remove it for the
 * default icon. The app-level wrappers first resolve the path from managed state.
 */
#include "app_icon/saved_choice.hpp"

#include "app_icon/app_icon_names.hpp"
#include "app_icon/app_icon_texts.hpp"
#include "app_icon/whole_file.hpp"
#include "config/app_data_dir.hpp"
#include "util/os_error.hpp"
#include "util/url_encoding.hpp"
#include "util/utf8.hpp"

namespace ume {

namespace {

util::Status save_failed(const std::string& text) { return util::Error{kIconSaveFailed + text}; }

}  // namespace

util::Result<std::filesystem::path> app_icon_config_path(const shell::AppHandle& app) {
  const auto data_directory = app.state().get<AppDataDirectory>();
  if (!data_directory) {
    return util::Error{std::string(kIconNoConfigDir) + "the application data directory is unknown"};
  }
  auto folder = data_directory->find();
  if (!folder) return util::Error{kIconNoConfigDir + folder.error()};
  return *folder / kIconChoiceFile;
}

std::optional<std::string> read_icon_choice_file(const std::filesystem::path& file) {
  const auto content = read_whole_file(file);
  // Bytes that are not valid UTF-8 count as no choice, the same as a missing file.
  if (!content || !util::url_detail::is_valid_utf8(*content)) return std::nullopt;
  const std::string_view name = util::trim_unicode_white_space(*content);
  // A hand-edited file holding a name followed by a newline still yields the name.
  if (!is_app_icon_name(name)) return std::nullopt;
  return std::string(name);
}

std::optional<std::string> read_saved_app_icon(const shell::AppHandle& app) {
  const auto file = app_icon_config_path(app);
  if (!file) return std::nullopt;
  return read_icon_choice_file(*file);
}

util::Status write_icon_choice_file(const std::filesystem::path& file,
                                    const std::optional<std::string>& name) {
  std::error_code error;
  if (!name) {
    // remove returns false with no error when the file was already absent, and that counts as
    // success.
    if (std::filesystem::remove(file, error) || !error) return util::ok_status();
    return save_failed(util::os_error_text(error.value()));
  }
  // A bare file name has no folder to create.
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return save_failed(util::os_error_text(error.value()));
  }
  if (util::Status written = replace_file(file, *name); !written)
    return save_failed(written.error());
  return util::ok_status();
}

util::Status save_app_icon_choice(const shell::AppHandle& app,
                                  const std::optional<std::string>& name) {
  auto file = app_icon_config_path(app);
  // The no-data-directory error keeps its own prefix rather than the save-failed one.
  if (!file) return util::Error{file.error()};
  return write_icon_choice_file(*file, name);
}

}  // namespace ume
