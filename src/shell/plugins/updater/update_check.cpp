/*
 * Asks each endpoint in order: judge_endpoint_answer turns a status and body into no update, a
 * manifest or an unusable reason, and check_for_update stops at the first no-update or manifest
 * answer, gathering the reasons of the unusable ones into one error.
 */
#include "shell/plugins/updater/update_check.hpp"

#include <utility>

namespace shell::plugins::updater {

EndpointVerdict judge_endpoint_answer(int status, std::string_view body) {
  // 204 is tested before the 2xx range, which would otherwise pass its body to the manifest
  // parser.
  if (status == 204) return NoUpdateAnswer{};
  if (status < 200 || status > 299) {
    return UnusableAnswer{"it answered with status " + std::to_string(status)};
  }
  auto manifest = parse_update_manifest(body);
  if (!manifest) return UnusableAnswer{"its answer is no update manifest: " + manifest.error()};
  return std::move(*manifest);
}

util::Result<std::optional<FoundUpdate>> check_for_update(const std::vector<util::Url>& endpoints,
                                                          const util::Version& running,
                                                          const UpdatePlatform& platform,
                                                          const FetchEndpoint& fetch) {
  std::string reasons;
  for (const util::Url& endpoint : endpoints) {
    auto answer = fetch(endpoint);
    EndpointVerdict verdict = answer ? judge_endpoint_answer(answer->status, answer->body)
                                     : EndpointVerdict{UnusableAnswer{answer.error()}};
    // A no-update answer ends the search: later endpoints are not asked.
    if (std::holds_alternative<NoUpdateAnswer>(verdict)) return std::optional<FoundUpdate>{};
    if (const auto* manifest = std::get_if<UpdateManifest>(&verdict)) {
      return found_update(*manifest, running, platform);
    }
    reasons += (reasons.empty() ? "" : "; ") + endpoint.href() + ": " +
               std::get<UnusableAnswer>(verdict).reason;
  }
  return util::Error{"no update endpoint gave a readable update manifest (" + reasons + ")"};
}

}  // namespace shell::plugins::updater
