#pragma once
// Deep links ("deep-link"): URLs of the application's own schemes that the
// system hands over. The latest hand-over is kept as the current URLs and
// announced as "deep-link://new-url" with the list of URL texts. Pages can
// emit that event as well: listeners keep only the URLs that pass
// DeepLinkState::own_scheme_urls.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugin.hpp"
#include "util/url.hpp"

namespace shell::plugins {

inline constexpr std::string_view kDeepLinkName = "deep-link";
inline constexpr std::string_view kNewUrlEvent = "deep-link://new-url";

// Managed state of the plugin; safe from any thread.
class DeepLinkState {
 public:
  explicit DeepLinkState(std::vector<std::string> schemes);
  const std::vector<std::string>& schemes() const { return schemes_; }
  // The URLs of the configured schemes, in order: the one filter for URLs the
  // system hands over and for announcements of new URLs, which pages can emit too.
  std::vector<util::Url> own_scheme_urls(std::vector<util::Url> urls) const;
  // A copy of the latest hand-over; nullopt before the first.
  std::optional<std::vector<util::Url>> current_urls() const;
  void set_current(std::vector<util::Url> urls);

 private:
  std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::optional<std::vector<util::Url>> current_;
};

// The URLs the system opened the application with (or handed to it later);
// the plugin's hook for them. Texts that are not URLs of the configured schemes are dropped; when
// none is left nothing changes. Otherwise they become current and are announced.
void hand_over_deep_links(AppHandle& app, const std::vector<std::string>& texts);

// Settings: { "desktop": { "schemes": [ ... ] } }.
util::Result<Plugin> deep_link_plugin();

}  // namespace shell::plugins
