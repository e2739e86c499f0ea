#pragma once
// What every answer to a page request must look like, whatever was asked:
// 200 with a JSON body, an error status with a JSON string body, or the
// empty 403 that a request with a wrong key gets.

#include <string>

#include "common/finding.hpp"
#include "shell/headless/headless_platform.hpp"

namespace ume::fuzz {

inline void check_page_reply(const shell::headless::Reply& reply) {
  if (reply.status == 403 && reply.body.empty()) return;
  const auto body = reply.json();
  const bool well_formed =
      reply.status == 200 ? !body.is_discarded() : reply.status >= 400 && body.is_string();
  if (well_formed) return;
  report_finding("malformed answer to a page request: " + std::to_string(reply.status) + " " +
                 reply.body);
}

}  // namespace ume::fuzz
