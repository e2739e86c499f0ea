#pragma once
// The updater's download rules: the request headers, the statuses accepted and
// the error text of a refused status, over https_get.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugins/updater/https_get.hpp"
#include "shell/plugins/updater/update_check.hpp"
#include "util/result.hpp"
#include "util/url.hpp"

namespace shell::plugins::updater {

// A larger archive is refused before it is all in memory.
inline constexpr std::size_t kMaxArchiveBytes = std::size_t{1} << 30;

// Adds "Accept: <accept>" unless the headers hold an Accept header already (in
// any case), which is then kept as it is.
std::vector<HttpHeader> with_default_accept(std::vector<HttpHeader> headers,
                                            std::string_view accept);

// The standard reason phrase of a status (404: "Not Found"), or
// "<unknown status code>".
std::string_view reason_phrase(int status);

// "`Download request failed with status: 404 Not Found`", grave accents included.
std::string download_status_error(int status);

// The archive's bytes: "Accept: application/octet-stream" unless the headers
// name another, a status from 200 to 299, at most max_bytes.
util::Result<std::vector<std::uint8_t>> download_update_archive(
    const HttpsClient& client, const util::Url& url, std::vector<HttpHeader> headers,
    std::size_t max_bytes = kMaxArchiveBytes);

// The update check's fetch: "Accept: application/json", and a body cut off just
// past kMaxManifestBytes, so that a larger answer is either refused by the
// fetch or unreadable as a manifest: the check passes it over either way.
FetchEndpoint endpoint_fetcher(HttpsClient client);

}  // namespace shell::plugins::updater
