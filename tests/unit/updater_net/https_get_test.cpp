/*
 * Runs https_get against the loopback server that LoopbackHttps starts once per suite, with a
 * client that trusts only that server's CA. The tests cover reading the body whatever
 * Content-Length says, the headers sent, passing any status back, the inclusive body-size limit,
 * following up to ten redirects, and refusing non-https schemes both directly and through a
 * redirect. They also cover a foreign certificate, a stalled transfer and a refused connection.
 * Failures are checked by searching the error for libcurl's own text, so a change in how errors
 * are worded breaks these tests.
 */
#include "shell/plugins/updater/https_get.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "loopback_https.hpp"

namespace shell::plugins::updater {
namespace {

using nlohmann::json;

// Thirty-two bytes; the size-limit test derives its limits from this length, so changing the text
// moves them too.
const std::string kBody = "the archive's bytes, all of them";

// Turns the body bytes into a string so EXPECT_EQ can compare them with kBody and print both on
// failure.
std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

using HttpsGet = LoopbackHttps;

// One Content-Length header for the server to send with kBody; `name` becomes the test's suffix.
struct ContentLengthCase {
  std::string name;
  json value;  // null: no Content-Length at all
};

// Lets gtest print the case by its name instead of dumping its raw bytes in failure messages.
void PrintTo(const ContentLengthCase& c, std::ostream* os) { *os << c.name; }

class ContentLength : public LoopbackHttps,
                      public ::testing::WithParamInterface<ContentLengthCase> {};

// Whatever the header says, whether missing, not a number, 5 or 100000, the whole 32-byte body
// must come back. The body is therefore read to its real end and the header never truncates or
// pads it. The 1024 limit is well above the body, so it plays no part.
TEST_P(ContentLength, HasNoEffectOnTheBodyRead) {
  server().set_routes(
      {{"/archive", {{"body", kBody}, {"headers", {{"Content-Length", GetParam().value}}}}}});
  auto response = https_get(client(), url("/archive"), {}, 1024);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(text(response->body), kBody);
}

// The third argument names each instance by `name`, e.g.
// ContentLength.HasNoEffectOnTheBodyRead/too_short.
INSTANTIATE_TEST_SUITE_P(
    HttpsGet, ContentLength,
    ::testing::Values(ContentLengthCase{"absent", nullptr},
                      ContentLengthCase{"not_a_number", "abc"}, ContentLengthCase{"too_short", "5"},
                      ContentLengthCase{"too_long", "100000"},
                      ContentLengthCase{"exact", std::to_string(kBody.size())}),
    [](const auto& info) { return info.param.name; });

// "Once" is checked through header_values: each header must hold exactly one value, so a default
// that duplicates a given header fails here. Connection: close is expected even though the caller
// never asked for it.
TEST_F(HttpsGet, SendsTheUserAgentAndTheGivenHeadersOnce) {
  server().set_routes({{"/headers", {{"body", "ok"}}}});
  auto response =
      https_get(client(), url("/headers"), {{"Accept", "text/x-test"}, {"X-Extra", "1"}}, 1024);
  ASSERT_TRUE(response.ok()) << response.error();
  auto requests = requests_for("/headers");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].header_values("User-Agent"), std::vector<std::string>{"ume-test/0.1.24"});
  EXPECT_EQ(requests[0].header_values("Accept"), std::vector<std::string>{"text/x-test"});
  EXPECT_EQ(requests[0].header_values("X-Extra"), std::vector<std::string>{"1"});
  EXPECT_EQ(requests[0].header_values("Connection"), std::vector<std::string>{"close"});
}

// A 503 still gives ok() with its status and body; https_get does not treat any status as an
// error.
TEST_F(HttpsGet, AnyStatusIsTheCallersToJudge) {
  server().set_routes({{"/busy", {{"status", 503}, {"body", "later"}}}});
  auto response = https_get(client(), url("/busy"), {}, 1024);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 503);
  EXPECT_EQ(text(response->body), "later");
}

// The Content-Length route entry is null, so no length is sent and the limit must be enforced on
// the bytes actually read. With kBody at 32 bytes, a limit of 32 succeeds and a limit of 31 fails
// with "larger than 31 bytes".
TEST_F(HttpsGet, ABodyUpToTheLimitIsReadAndOneByteMoreIsRefused) {
  server().set_routes({{"/sized", {{"body", kBody}, {"headers", {{"Content-Length", nullptr}}}}}});
  auto exact = https_get(client(), url("/sized"), {}, kBody.size());
  ASSERT_TRUE(exact.ok()) << exact.error();
  EXPECT_EQ(text(exact->body), kBody);

  auto over = https_get(client(), url("/sized"), {}, kBody.size() - 1);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(),
            "the response body is larger than " + std::to_string(kBody.size() - 1) + " bytes");
}

// Covers an absolute 301 target and a relative 307 target in one chain; the final route must be
// fetched exactly once.
TEST_F(HttpsGet, FollowsHttpsRedirects) {
  server().set_routes({{"/moved", {{"status", 301}, {"redirect", server().url("/here")}}},
                       {"/here", {{"status", 307}, {"redirect", "/there"}}},
                       {"/there", {{"body", kBody}}}});
  auto response = https_get(client(), url("/moved"), {}, 1024);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(text(response->body), kBody);
  EXPECT_EQ(requests_for("/there").size(), 1u);
}

// A keep-alive server leaves the connection open after a redirect whatever the
// client asked; reading the redirect's body to the close would stall until the
// low-speed limit (60 s) gives up.
TEST_F(HttpsGet, FollowsARedirectOnceItsHeadersAreIn) {
  // keep_open makes the server hold the 302 connection open. Passing therefore shows the redirect
  // is followed as soon as its headers arrive, not after its body ends.
  server().set_routes(
      {{"/kept-open", {{"status", 302}, {"redirect", "/kept-open-target"}, {"keep_open", true}}},
       {"/kept-open-target", {{"body", kBody}}}});
  auto response = https_get(client(), url("/kept-open"), {}, 1024);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(text(response->body), kBody);
}

// <name>0 redirects to <name>1 and so on; <name>10 to <name>-landing.
json redirect_chain(const std::string& name) {
  // Builds routes 0 to 10 plus the landing route. Starting at 1 takes ten redirects (1→2 …
  // 10→landing), and starting at 0 takes eleven.
  json routes = {{name + "-landing", {{"body", kBody}}}};
  for (int i = 0; i <= 10; ++i) {
    routes[name + std::to_string(i)] = {
        {"redirect", i == 10 ? name + "-landing" : name + std::to_string(i + 1)}};
  }
  return routes;
}

// Ten redirects is still within the limit.
TEST_F(HttpsGet, FollowsTenRedirects) {
  server().set_routes(redirect_chain("/ten"));
  auto response = https_get(client(), url("/ten1"), {}, 1024);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(text(response->body), kBody);
}

// The eleventh redirect fails with libcurl's maximum-redirects text before the landing route is
// ever requested.
TEST_F(HttpsGet, RefusesAnEleventhRedirect) {
  server().set_routes(redirect_chain("/eleven"));
  auto response = https_get(client(), url("/eleven0"), {}, 1024);
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find("Number of redirects hit maximum amount"), std::string::npos)
      << response.error();
  EXPECT_TRUE(requests_for("/eleven-landing").empty());
}

// A URL outside https; `scheme` is the word expected in libcurl's refusal.
struct NonHttpsCase {
  std::string name;
  std::string url;  // "{port}" stands for the server's port
  std::string scheme;
};

void PrintTo(const NonHttpsCase& c, std::ostream* os) { *os << c.name; }

class NonHttps : public LoopbackHttps, public ::testing::WithParamInterface<NonHttpsCase> {
 protected:
  // Replaces the first "{port}", six characters, with the suite server's port; the file URL has
  // none and is left unchanged.
  static std::string target() {
    std::string url = GetParam().url;
    if (auto at = url.find("{port}"); at != std::string::npos) {
      url.replace(at, 6, std::to_string(server().port()));
    }
    return url;
  }
  // The substring searched for in the error, e.g. Protocol "ftp" not supported.
  static std::string refusal() { return "Protocol \"" + GetParam().scheme + "\" not supported"; }
};

TEST_P(NonHttps, IsRefused) {
  // Asks for the non-https URL directly; the request must be refused by scheme, not by a failed
  // connection.
  auto response = https_get(client(), *util::parse_url(target()), {}, 1024);
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find(refusal()), std::string::npos) << response.error();
}

TEST_P(NonHttps, IsRefusedAsARedirect) {
  // The same refusal must happen when an https route redirects to the scheme, so a redirect cannot
  // downgrade the transfer.
  server().set_routes({{"/downgrade", {{"redirect", target()}}}});
  auto response = https_get(client(), url("/downgrade"), {}, 1024);
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find(refusal()), std::string::npos) << response.error();
}

INSTANTIATE_TEST_SUITE_P(
    HttpsGet, NonHttps,
    ::testing::Values(NonHttpsCase{"http", "http://127.0.0.1:{port}/landing", "http"},
                      NonHttpsCase{"ftp", "ftp://127.0.0.1:{port}/landing", "ftp"},
                      NonHttpsCase{"file", "file:///etc/hostname", "file"}),
    [](const auto& info) { return info.param.name; });

// A second server whose certificate comes from another CA. The handshake fails, so that server
// records no request at all.
TEST_F(HttpsGet, RefusesACertificateFromAnotherCa) {
  test_fixtures::UpdateServer other;
  other.set_routes({{"/archive", {{"body", kBody}}}});
  auto response = https_get(client(), *util::parse_url(other.url("/archive")), {}, 1024);
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find("SSL peer certificate or SSH remote key was not OK"),
            std::string::npos)
      << response.error();
  EXPECT_TRUE(other.requests().empty());
}

// With no CA file the client cannot verify the test certificate. The request fails before the
// server records anything.
TEST_F(HttpsGet, TheSystemStoreDoesNotTrustTheTestCa) {
  server().set_routes({{"/system", {{"body", kBody}}}});
  HttpsClient system_store = client();
  system_store.trusted_ca_file.reset();
  auto response = https_get(system_store, url("/system"), {}, 1024);
  ASSERT_FALSE(response.ok());
  EXPECT_TRUE(requests_for("/system").empty());
}

// The server stalls for 120 s. With low_speed_time at 2 s the transfer is abandoned with libcurl's
// "Operation too slow" long before that.
TEST_F(HttpsGet, AbandonsAStalledTransfer) {
  server().set_routes({{"/stalled", {{"body", kBody + kBody}, {"stall_seconds", 120}}}});
  HttpsClient impatient = client();
  impatient.limits.low_speed_time = std::chrono::seconds{2};
  auto response = https_get(impatient, url("/stalled"), {}, 1024);
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find("Timeout was reached: Operation too slow"), std::string::npos)
      << response.error();
}

// Port 0 lets the kernel pick a free port, and getsockname reads it back. The socket stays bound
// until after the request, so no other listener can take the port in between.
TEST_F(HttpsGet, ARefusedConnectionGivesLibcurlsText) {
  // Bound but not listening: connecting to it is refused.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string closed = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  auto response = https_get(client(), *util::parse_url(closed), {}, 1024);
  close(fd);
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find("Couldn't connect to server"), std::string::npos)
      << response.error();
}

}  // namespace
}  // namespace shell::plugins::updater
