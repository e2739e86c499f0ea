#pragma once
// Tests against the loopback HTTPS update server: one server per test suite,
// and a client that trusts its CA.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugins/updater/https_get.hpp"
#include "update_server_fixture.hpp"
#include "util/url.hpp"

namespace shell::plugins::updater {

class LoopbackHttps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<test_fixtures::UpdateServer>(); }
  static void TearDownTestSuite() { server_.reset(); }

  static test_fixtures::UpdateServer& server() { return *server_; }

  static HttpsClient client() {
    return HttpsClient{"ume-test/0.1.24", server().ca_file().string(), {}};
  }

  static util::Url url(std::string_view path) { return *util::parse_url(server().url(path)); }

  // The requests the server received for `path`.
  static std::vector<test_fixtures::RecordedRequest> requests_for(std::string_view path) {
    std::vector<test_fixtures::RecordedRequest> found;
    for (auto& request : server().requests()) {
      if (request.path == path) found.push_back(std::move(request));
    }
    return found;
  }

 private:
  static inline std::unique_ptr<test_fixtures::UpdateServer> server_;
};

}  // namespace shell::plugins::updater
