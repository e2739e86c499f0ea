/*
 * Keeps the URLs of the configured schemes that the system hands to the application, and lets
 * pages read them. Setup reads the schemes from the settings and registers a DeepLinkState.
 * hand_over_deep_links parses the texts, keeps the own-scheme URLs, stores them as current and
 * emits them as JSON text. The get_current command reads a copy of the stored list. The mutex
 * guards only the current URLs, because the schemes are fixed at construction.
 */
#include "shell/plugins/deep_link.hpp"

#include <algorithm>

#include "shell/app.hpp"
#include "shell/plugins/settings_reader.hpp"

namespace shell::plugins {

DeepLinkState::DeepLinkState(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

std::vector<util::Url> DeepLinkState::own_scheme_urls(std::vector<util::Url> urls) const {
  // Input order is kept. A URL stays only when its scheme equals one of the configured strings
  // exactly.
  std::erase_if(urls, [&](const util::Url& url) {
    return std::find(schemes_.begin(), schemes_.end(), url.scheme()) == schemes_.end();
  });
  return urls;
}

std::optional<std::vector<util::Url>> DeepLinkState::current_urls() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void DeepLinkState::set_current(std::vector<util::Url> urls) {
  std::lock_guard lock(mutex_);
  current_ = std::move(urls);
}

namespace {

nlohmann::json url_texts(const std::vector<util::Url>& urls) {
  nlohmann::json texts = nlohmann::json::array();
  for (const util::Url& url : urls) texts.push_back(url.href());
  return texts;
}

void get_current(AppHandle& app, InvokeRequest request) {
  const auto state = app.state().get<DeepLinkState>();
  // Without the managed state, or before the first hand-over, the page gets JSON null rather than
  // an empty list.
  const auto urls = state ? state->current_urls() : std::nullopt;
  request.responder.resolve(urls ? url_texts(*urls) : nlohmann::json());
}

}  // namespace

void hand_over_deep_links(AppHandle& app, const std::vector<std::string>& texts) {
  const auto state = app.state().get<DeepLinkState>();
  if (!state) return;
  std::vector<util::Url> parsed;
  for (const std::string& text : texts) {
    // Texts that do not parse as URLs are skipped without an error.
    if (auto url = util::parse_url(text)) parsed.push_back(std::move(*url));
  }
  std::vector<util::Url> urls = state->own_scheme_urls(std::move(parsed));
  if (urls.empty()) return;
  // The payload is serialized before `urls` is moved into the state. The state is updated before
  // the event is emitted, so a listener that calls get_current sees the new list.
  const std::string payload = url_texts(urls).dump();
  state->set_current(std::move(urls));
  (void)app.emit(std::string(kNewUrlEvent), payload);
}

util::Result<Plugin> deep_link_plugin() {
  return PluginBuilder(std::string(kDeepLinkName))
      .command("get_current", get_current)
      .on_open_urls(hand_over_deep_links)
      .setup([](AppHandle& app, const nlohmann::json& settings) -> util::Status {
        // An absent setting gives an empty list, so no URL can pass the filter. A value that is
        // not a list of texts fails setup.
        auto schemes = text_list_setting(settings, "/desktop/schemes");
        if (!schemes) return util::Error{schemes.error()};
        app.state().insert(std::make_shared<DeepLinkState>(std::move(*schemes)));
        return util::ok_status();
      })
      .build();
}

}  // namespace shell::plugins
