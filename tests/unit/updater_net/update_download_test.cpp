/*
 * Tests the download layer on top of https_get. with_default_accept, reason_phrase and
 * download_status_error are checked as pure functions over tables of cases.
 * download_update_archive and endpoint_fetcher are then run against the shared loopback server,
 * checking the Accept header they send, which statuses count as success and the size limit. The
 * last suite runs check_for_update over a primary and a fallback endpoint, showing that a manifest
 * over kMaxManifestBytes is passed over in favour of the next endpoint.
 */
#include "shell/plugins/updater/update_download.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "loopback_https.hpp"

namespace shell::plugins::updater {
namespace {

using nlohmann::json;

// Never unpacked, so any bytes will do; the tests only compare it and measure its length.
const std::string kArchive = "gzip bytes, as far as the download cares";

using NameValues = std::vector<std::pair<std::string, std::string>>;

// Turns HttpHeader values into plain pairs so gtest can compare them and print them.
NameValues name_values(const std::vector<HttpHeader>& headers) {
  NameValues pairs;
  for (const auto& [name, value] : headers) pairs.emplace_back(name, value);
  return pairs;
}

// Headers given to with_default_accept, and the exact list expected back, in order.
struct AcceptCase {
  std::string name;
  std::vector<HttpHeader> given;
  NameValues expected;
};

void PrintTo(const AcceptCase& c, std::ostream* os) { *os << c.name; }

class DefaultAccept : public ::testing::TestWithParam<AcceptCase> {};

// Accept is appended last, and only when no header with that whole name exists in any letter case.
// Accept-Encoding merely begins with "Accept" and does not count.
TEST_P(DefaultAccept, IsAddedOnlyWhenNoAcceptIsGiven) {
  EXPECT_EQ(name_values(with_default_accept(GetParam().given, "application/octet-stream")),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    UpdateDownload, DefaultAccept,
    ::testing::Values(
        AcceptCase{"none", {}, {{"Accept", "application/octet-stream"}}},
        AcceptCase{"others_kept_in_order",
                   {{"X-One", "1"}, {"X-Two", "2"}},
                   {{"X-One", "1"}, {"X-Two", "2"}, {"Accept", "application/octet-stream"}}},
        AcceptCase{"given", {{"Accept", "application/x-tar"}}, {{"Accept", "application/x-tar"}}},
        AcceptCase{"lower_case", {{"accept", "*/*"}}, {{"accept", "*/*"}}},
        AcceptCase{
            "upper_case", {{"X-One", "1"}, {"ACCEPT", "a/b"}}, {{"X-One", "1"}, {"ACCEPT", "a/b"}}},
        AcceptCase{"accept_encoding_is_another_header",
                   {{"Accept-Encoding", "gzip"}},
                   {{"Accept-Encoding", "gzip"}, {"Accept", "application/octet-stream"}}}),
    [](const auto& info) { return info.param.name; });

// A status code and the phrase expected for it.
struct PhraseCase {
  int status;
  std::string phrase;
};

void PrintTo(const PhraseCase& c, std::ostream* os) { *os << c.status; }

class ReasonPhrase : public ::testing::TestWithParam<PhraseCase> {};

// Registered codes map to their standard phrases. 0, 306, 419, 599 and 1000 all fall back to
// "<unknown status code>".
TEST_P(ReasonPhrase, IsTheRegisteredOne) {
  EXPECT_EQ(reason_phrase(GetParam().status), GetParam().phrase);
}

INSTANTIATE_TEST_SUITE_P(
    UpdateDownload, ReasonPhrase,
    ::testing::Values(
        PhraseCase{100, "Continue"}, PhraseCase{200, "OK"},
        PhraseCase{203, "Non-Authoritative Information"}, PhraseCase{226, "IM Used"},
        PhraseCase{302, "Found"}, PhraseCase{308, "Permanent Redirect"},
        PhraseCase{400, "Bad Request"}, PhraseCase{404, "Not Found"},
        PhraseCase{413, "Payload Too Large"}, PhraseCase{414, "URI Too Long"},
        PhraseCase{418, "I'm a teapot"}, PhraseCase{422, "Unprocessable Entity"},
        PhraseCase{429, "Too Many Requests"}, PhraseCase{451, "Unavailable For Legal Reasons"},
        PhraseCase{500, "Internal Server Error"}, PhraseCase{503, "Service Unavailable"},
        PhraseCase{511, "Network Authentication Required"}, PhraseCase{0, "<unknown status code>"},
        PhraseCase{306, "<unknown status code>"}, PhraseCase{419, "<unknown status code>"},
        PhraseCase{599, "<unknown status code>"}, PhraseCase{1000, "<unknown status code>"}));

// The status, its phrase or the unknown fallback, inside one pair of grave accents.
TEST(DownloadStatusError, NamesTheStatusAndItsPhraseBetweenGraveAccents) {
  EXPECT_EQ(download_status_error(404), "`Download request failed with status: 404 Not Found`");
  EXPECT_EQ(download_status_error(599),
            "`Download request failed with status: 599 <unknown status code>`");
}

using DownloadUpdateArchive = LoopbackHttps;

// With no Accept given, application/octet-stream is sent. The caller's extra header and the
// client's User-Agent arrive once each.
TEST_F(DownloadUpdateArchive, AsksForOctetStreamAndReturnsTheBody) {
  server().set_routes({{"/ume.tar.gz", {{"body", kArchive}}}});
  auto bytes = download_update_archive(client(), url("/ume.tar.gz"), {{"X-Extra", "1"}});
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), kArchive);
  auto requests = requests_for("/ume.tar.gz");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header_values("Accept"),
            std::vector<std::string>{"application/octet-stream"});
  EXPECT_EQ(requests[0].header_values("X-Extra"), std::vector<std::string>{"1"});
  EXPECT_EQ(requests[0].header_values("User-Agent"), std::vector<std::string>{client().user_agent});
}

// A lowercase accept counts as given, so the server sees just that one value and no default added
// beside it.
TEST_F(DownloadUpdateArchive, KeepsTheAcceptItIsGiven) {
  server().set_routes({{"/given.tar.gz", {{"body", kArchive}}}});
  auto bytes =
      download_update_archive(client(), url("/given.tar.gz"), {{"accept", "application/gzip"}});
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  auto requests = requests_for("/given.tar.gz");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header_values("Accept"), std::vector<std::string>{"application/gzip"});
}

// A status served with kArchive as its body.
struct StatusCase {
  int status;
  std::string error;  // empty: the body is downloaded
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.status; }

class DownloadStatus : public LoopbackHttps, public ::testing::WithParamInterface<StatusCase> {};

// Only 200 to 299 return the body. 300 and 304 come with no Location and fail like 404 or 500,
// each with download_status_error's text.
TEST_P(DownloadStatus, OnlyTwoHundredsAreAccepted) {
  server().set_routes({{"/status.tar.gz", {{"status", GetParam().status}, {"body", kArchive}}}});
  auto bytes = download_update_archive(client(), url("/status.tar.gz"), {});
  if (GetParam().error.empty()) {
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), kArchive);
  } else {
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error(), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    UpdateDownload, DownloadStatus,
    ::testing::Values(
        StatusCase{200, ""}, StatusCase{203, ""}, StatusCase{299, ""},
        StatusCase{300, "`Download request failed with status: 300 Multiple Choices`"},
        StatusCase{304, "`Download request failed with status: 304 Not Modified`"},
        StatusCase{404, "`Download request failed with status: 404 Not Found`"},
        StatusCase{418, "`Download request failed with status: 418 I'm a teapot`"},
        StatusCase{500, "`Download request failed with status: 500 Internal Server Error`"},
        StatusCase{599, "`Download request failed with status: 599 <unknown status code>`"}));

// The optional fourth argument is the byte limit. One byte under the archive's size makes
// https_get's "larger than" error come through unchanged.
TEST_F(DownloadUpdateArchive, RefusesAnArchiveOverTheLimit) {
  server().set_routes({{"/big.tar.gz", {{"body", kArchive}}}});
  auto bytes = download_update_archive(client(), url("/big.tar.gz"), {}, kArchive.size() - 1);
  ASSERT_FALSE(bytes.ok());
  EXPECT_NE(bytes.error().find("larger than"), std::string::npos) << bytes.error();
}

using EndpointFetcher = LoopbackHttps;

// endpoint_fetcher returns a callable that asks for application/json. A non-200 status such as 202
// is passed back beside the body as text, for the caller to judge.
TEST_F(EndpointFetcher, AsksForJsonAndAnswersStatusAndBody) {
  server().set_routes({{"/manifest", {{"status", 202}, {"body", R"({"version": "0.2.0"})"}}}});
  auto answer = endpoint_fetcher(client())(url("/manifest"));
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer->status, 202);
  EXPECT_EQ(answer->body, R"({"version": "0.2.0"})");
  auto requests = requests_for("/manifest");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header_values("Accept"), std::vector<std::string>{"application/json"});
}

// The size of the primary manifest, and which endpoint's version check_for_update should report.
struct ManifestSizeCase {
  std::string name;
  std::size_t primary_bytes;
  std::string found_version;  // 0.2.0 from the primary, 0.3.0 from the fallback
};

void PrintTo(const ManifestSizeCase& c, std::ostream* os) { *os << c.name; }

class ManifestSize : public LoopbackHttps, public ::testing::WithParamInterface<ManifestSizeCase> {
 protected:
  // A readable manifest padded with spaces to `size` bytes, in the server's folder.
  static std::string padded_manifest_file(std::size_t size) {
    // Trailing spaces keep the JSON valid while growing it to the exact size. The file name
    // includes the size, so each case writes its own file.
    std::string manifest =
        R"({"version": "0.2.0", "url": "https://downloads.test/ume.tar.gz", "signature": "c2ln"})";
    manifest.resize(size, ' ');
    const std::string name = "manifest-" + std::to_string(size) + ".json";
    std::ofstream(server().dir() / name) << manifest;
    return name;
  }
};

// Both manifests are newer than 0.1.24. The reported version therefore shows which endpoint was
// used: 0.2.0 means the primary was read, and 0.3.0 means it was skipped for the fallback.
TEST_P(ManifestSize, ALargerManifestIsPassedOver) {
  server().set_routes(
      {{"/primary", {{"body_file", padded_manifest_file(GetParam().primary_bytes)}}},
       {"/fallback", {{"body", R"({"version": "0.3.0", "url": "https://downloads.test/f.tar.gz",
                                                  "signature": "c2ln"})"}}}});
  auto update =
      check_for_update({url("/primary"), url("/fallback")}, *util::parse_version("0.1.24"),
                       UpdatePlatform{"linux", "x86_64", "app"}, endpoint_fetcher(client()));
  ASSERT_TRUE(update.ok()) << update.error();
  ASSERT_TRUE(update->has_value());
  EXPECT_EQ((*update)->version.to_string(), GetParam().found_version);
}

// The limit is inclusive: exactly kMaxManifestBytes is read, while one byte more or four times as
// much is passed over.
INSTANTIATE_TEST_SUITE_P(
    UpdateDownload, ManifestSize,
    ::testing::Values(ManifestSizeCase{"at_the_limit", kMaxManifestBytes, "0.2.0"},
                      ManifestSizeCase{"one_byte_over", kMaxManifestBytes + 1, "0.3.0"},
                      ManifestSizeCase{"far_over", 4 * kMaxManifestBytes, "0.3.0"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace shell::plugins::updater
