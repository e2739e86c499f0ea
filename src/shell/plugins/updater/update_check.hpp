#pragma once
// The update check over the endpoints, in their order: what each answer means
// and when to ask the next one. Fetching is the caller's; this part only judges.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/plugins/updater/found_update.hpp"
#include "shell/plugins/updater/update_manifest.hpp"
#include "shell/plugins/updater/update_platform.hpp"
#include "util/result.hpp"
#include "util/semver.hpp"
#include "util/url.hpp"

namespace shell::plugins::updater {

// One endpoint's HTTP answer.
struct EndpointAnswer {
  int status = 0;
  std::string body;
};

// 204: the service says there is no update; no other endpoint is asked.
struct NoUpdateAnswer {};
// The endpoint is passed over, for this reason.
struct UnusableAnswer {
  std::string reason;
};
using EndpointVerdict = std::variant<NoUpdateAnswer, UpdateManifest, UnusableAnswer>;

// 204 stops; another status outside 200-299, or a body that is no readable
// manifest, passes the endpoint over.
EndpointVerdict judge_endpoint_answer(int status, std::string_view body);

// Asks one endpoint (with "Accept: application/json"); an error when it cannot
// be reached or answered.
using FetchEndpoint = std::function<util::Result<EndpointAnswer>(const util::Url&)>;

// The first 204 or readable manifest ends the search; when every endpoint is
// passed over, the error names each one's reason.
util::Result<std::optional<FoundUpdate>> check_for_update(const std::vector<util::Url>& endpoints,
                                                          const util::Version& running,
                                                          const UpdatePlatform& platform,
                                                          const FetchEndpoint& fetch);

}  // namespace shell::plugins::updater
