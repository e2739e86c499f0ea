/*
 * Builds the updater's HTTPS requests and judges their statuses. with_default_accept settles the
 * Accept header. download_update_archive fetches an archive through https_get and turns a status
 * outside 200-299 into download_status_error's text, which gets its phrase from kReasonPhrases
 * through reason_phrase. endpoint_fetcher wraps a client in the FetchEndpoint the update check
 * calls, and passes the status on without judging it.
 */
#include "shell/plugins/updater/update_download.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace shell::plugins::updater {
namespace {

// The four-iterator std::equal is false at once when the lengths differ; the cast to unsigned char
// keeps std::tolower defined for bytes above 127.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

struct StatusPhrase {
  int status;
  std::string_view phrase;
};

// The registered statuses, spelt as HTTP libraries spell them.
constexpr StatusPhrase kReasonPhrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

}  // namespace

std::vector<HttpHeader> with_default_accept(std::vector<HttpHeader> headers,
                                            std::string_view accept) {
  const bool has_accept = std::any_of(headers.begin(), headers.end(), [](const HttpHeader& header) {
    return equal_ignoring_case(header.name, "Accept");
  });
  if (!has_accept) headers.push_back({"Accept", std::string(accept)});
  return headers;
}

std::string_view reason_phrase(int status) {
  const auto* found =
      std::find_if(std::begin(kReasonPhrases), std::end(kReasonPhrases),
                   [status](const StatusPhrase& entry) { return entry.status == status; });
  // A linear search over the table; a status not in it, 299 say, gives the placeholder, so the
  // error text reads "...status: 299 <unknown status code>".
  return found == std::end(kReasonPhrases) ? "<unknown status code>" : found->phrase;
}

std::string download_status_error(int status) {
  return "`Download request failed with status: " + std::to_string(status) + " " +
         std::string(reason_phrase(status)) + "`";
}

util::Result<std::vector<std::uint8_t>> download_update_archive(const HttpsClient& client,
                                                                const util::Url& url,
                                                                std::vector<HttpHeader> headers,
                                                                std::size_t max_bytes) {
  auto response = https_get(
      client, url, with_default_accept(std::move(headers), "application/octet-stream"), max_bytes);
  // A failure of https_get comes back with its own text; only a received answer reaches the status
  // check.
  if (!response) return util::Error{response.error()};
  // Both bounds are included: 200 and 299 pass, while a 302 that reaches here is refused as "302
  // Found".
  if (response->status < 200 || response->status > 299) {
    return util::Error{download_status_error(response->status)};
  }
  return std::move(response->body);
}

FetchEndpoint endpoint_fetcher(HttpsClient client) {
  // The client is moved into the lambda, so the fetcher owns it and stays usable after the
  // caller's copy is gone.
  return [client = std::move(client)](const util::Url& url) -> util::Result<EndpointAnswer> {
    // Fixed headers, not with_default_accept. The limit is 1,048,577 bytes: a manifest of exactly
    // 1,048,576 bytes fits whole, and any body that reaches 1,048,577 bytes fails
    // parse_update_manifest's size check.
    auto response = https_get(client, url, {{"Accept", "application/json"}}, kMaxManifestBytes + 1);
    if (!response) return util::Error{response.error()};
    return EndpointAnswer{response->status,
                          std::string(response->body.begin(), response->body.end())};
  };
}

}  // namespace shell::plugins::updater
