#include "lib/deep_link_forwarding.hpp"

#include <nlohmann/json.hpp>

#include "shell/plugins/deep_link.hpp"

namespace ume {

namespace {

void forward(shell::AppHandle& app, const std::vector<util::Url>& urls) {
  for (const util::Url& url : urls) {
    (void)app.emit(kDeepLinkEvent, nlohmann::json(url.href()).dump());
  }
}

// All or nothing: one element that is not a URL text spoils the payload.
std::optional<std::vector<util::Url>> parse_url_list(const std::string& payload) {
  const auto json = nlohmann::json::parse(payload, nullptr, false);
  if (json.is_discarded() || !json.is_array()) return std::nullopt;
  std::vector<util::Url> urls;
  for (const nlohmann::json& element : json) {
    if (!element.is_string()) return std::nullopt;
    auto url = util::parse_url(element.get<std::string>());
    if (!url) return std::nullopt;
    urls.push_back(std::move(*url));
  }
  return urls;
}

}  // namespace

// A page may emit the announcement too: its URLs pass the same scheme filter
// as those the system hands over.
void forward_opened_deep_links(shell::AppHandle& app, const shell::Event& event) {
  const auto state = app.state().get<shell::plugins::DeepLinkState>();
  const auto urls = parse_url_list(event.payload);
  if (state && urls) forward(app, state->own_scheme_urls(*urls));
}

void forward_initial_deep_links(shell::AppHandle& app, const shell::Event&) {
  const auto state = app.state().get<shell::plugins::DeepLinkState>();
  if (!state) return;
  if (const auto urls = state->current_urls()) forward(app, *urls);
}

}  // namespace ume
