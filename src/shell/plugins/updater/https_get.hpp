#pragma once
// One HTTPS GET with libcurl, as the updater needs it: https only (redirects
// too), certificates and host names verified, bounded in time and size.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"
#include "util/url.hpp"

namespace shell::plugins::updater {

struct HttpsLimits {
  std::chrono::seconds connect_timeout{30};
  long low_speed_bytes_per_second = 1024;   // below this ...
  std::chrono::seconds low_speed_time{60};  // ... for this long: abandoned
  long max_redirects = 10;
};

struct HttpsClient {
  std::string user_agent;
  // A PEM file of the only CAs to trust; nullopt: the system's store only.
  std::optional<std::string> trusted_ca_file;
  HttpsLimits limits;
};

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpsResponse {
  int status = 0;
  std::vector<std::uint8_t> body;
};

// One GET over HTTP/1.1. A redirect (a 3xx with a Location) is followed as
// soon as its headers are in; its body is never read. `headers` go with every
// request, to whatever host a redirect names: they must hold no credentials.
// "Content-Length" has no effect: the final answer's body is read to the end
// of the connection whatever the header says. A body that passes
// max_body_bytes is abandoned with an error. Errors carry libcurl's own text.
util::Result<HttpsResponse> https_get(const HttpsClient& client, const util::Url& url,
                                      const std::vector<HttpHeader>& headers,
                                      std::size_t max_body_bytes);

}  // namespace shell::plugins::updater
