// Deep-link payloads on ume assembled headless. Input: the first line is the
// payload of a "deep-link://new-url" announcement (as a page may emit it);
// each further line is a text the system hands over as an opened URL; then
// the page says it is ready. Whatever comes in, only URLs of ume's own scheme
// may be forwarded, each as a JSON string.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/finding.hpp"
#include "common/headless_ume.hpp"
#include "config/compiled_values.hpp"
#include "lib/deep_link_forwarding.hpp"
#include "shell/plugins/deep_link.hpp"
#include "util/url.hpp"

namespace {

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool is_own_scheme_url(const std::string& payload) {
  const auto text = nlohmann::json::parse(payload, nullptr, false);
  if (!text.is_string()) return false;
  const auto url = util::parse_url(text.get<std::string>());
  return url && url->scheme() == ume::CompiledValues{}.deep_link_scheme;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines = lines_of({reinterpret_cast<const char*>(data), size});
  if (lines.empty()) return 0;
  ume::fuzz::HeadlessUme ume;
  shell::AppHandle app = ume.handle();
  app.listen(ume::kDeepLinkEvent, [](const shell::Event& event) {
    if (is_own_scheme_url(event.payload)) return;
    ume::fuzz::report_finding("forwarded a deep link that is no URL of ume's scheme: " +
                              event.payload);
  });
  ume::forward_opened_deep_links(app, {std::string(shell::plugins::kNewUrlEvent), lines[0]});
  ume.platform().open_urls({lines.begin() + 1, lines.end()});
  (void)app.emit(ume::kDeepLinkReadyEvent, "null");
  ume.settle();
  return 0;
}
