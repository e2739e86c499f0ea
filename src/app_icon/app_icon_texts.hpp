#pragma once
// The texts the icon commands answer pages with and the names of the files
// they keep, in one place.

namespace ume {

inline constexpr const char* kInvalidIconName = "app_icon_invalid_name";
inline constexpr const char* kMissingIconAsset = "app_icon_missing_asset";
inline constexpr const char* kUnreadableIconAsset = "app_icon_unreadable_asset";
inline constexpr const char* kIconNotMainThread = "app_icon_not_main_thread";
inline constexpr const char* kIconNoResponse = "app_icon_no_response";
// Followed directly by the underlying error's text.
inline constexpr const char* kIconNoResourceDir = "app_icon_no_resource_dir:";
inline constexpr const char* kIconNoConfigDir = "app_icon_no_config_dir:";
inline constexpr const char* kIconSaveFailed = "app_icon_save_failed:";
inline constexpr const char* kIconDispatchFailed = "app_icon_dispatch_failed:";

// Standard error, at start-up; followed by the error text and a newline.
inline constexpr const char* kIconRestoreFailed = "[app-icon] restore failed: ";

// In the application data directory: the chosen icon's name.
inline constexpr const char* kIconChoiceFile = "app-icon";
// In the resource directory: the ten images, "<name>.png".
inline constexpr const char* kIconAssetFolder = "app-icons";

}  // namespace ume
