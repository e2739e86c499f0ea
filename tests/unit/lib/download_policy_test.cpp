/*
 * Tests the download verdict a headless app gives. Each request names a URL and a suggested file
 * name, and the verdict saves the file under /downloads/ or cancels it; some cancelled URLs go to
 * the system opener instead. Every request, allowed or not, leaves one entry in the platform's
 * download list, with its destination or none. A second test shows an allowed download never takes
 * the name of an existing file.
 */
#include "lib/download_policy.hpp"

#include <gtest/gtest.h>

#include "harness.hpp"

namespace ume {
namespace {

using testing::HeadlessUme;
using Kind = shell::DownloadVerdict::Kind;

// A destination of nullopt means cancelled; handed_to_system defaults to false.
struct Download {
  const char* what;
  std::string url;
  // Expected: where it is saved (nullopt: cancelled), and whether the system gets the URL.
  std::optional<std::string> destination;
  bool handed_to_system = false;
};

// Saved: product-site files over https, blobs of its pages, and the app's asset host and scheme.
// Cancelled and handed over: other https hosts, the product site over http, a product page under
// /site/, and mailto. Cancelled outright: data and file URLs, and blobs of an opaque origin or
// another host.
const Download kDownloads[] = {
    {"product-site file", "https://site.test/files/report.pdf", "/downloads/report.pdf"},
    {"blob of a product page", "blob:https://site.test/5c1d", "/downloads/report.pdf"},
    {"asset host file", "https://app.localhost/report.pdf", "/downloads/report.pdf"},
    {"asset scheme file", "app://localhost/report.pdf", "/downloads/report.pdf"},
    {"other https host", "https://elsewhere.test/report.pdf", std::nullopt, true},
    {"product site over http", "http://site.test/report.pdf", std::nullopt, true},
    {"product page that leaves the application", "https://site.test/site/report.pdf", std::nullopt,
     true},
    {"mailto", "mailto:someone@elsewhere.test", std::nullopt, true},
    {"data URL", "data:application/pdf;base64,JVBERi0=", std::nullopt},
    {"blob of an opaque origin", "blob:null/5c1d", std::nullopt},
    {"blob of another host", "blob:https://elsewhere.test/5c1d", std::nullopt},
    {"file URL", "file:///etc/passwd", std::nullopt},
};

void PrintTo(const Download& d, std::ostream* os) { *os << d.what; }

class DownloadPolicy : public ::testing::TestWithParam<Download> {};

TEST_P(DownloadPolicy, SavesRefusesOrHandsOver) {
  const Download& d = GetParam();
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  const shell::DownloadVerdict verdict =
      ume.platform->request_download("main", d.url, "report.pdf");
  EXPECT_EQ(verdict.kind, d.destination ? Kind::Allow : Kind::Refuse);
  // One entry per request whatever the verdict, with its destination matching the row.
  ASSERT_EQ(ume.platform->downloads().size(), 1u);
  EXPECT_EQ(ume.platform->downloads()[0].destination, d.destination);
  EXPECT_EQ(ume.platform->opened_with_system_urls(),
            d.handed_to_system ? std::vector<std::string>{d.url} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Requests, DownloadPolicy, ::testing::ValuesIn(kDownloads));

TEST(DownloadPolicyFiles, AnAllowedDownloadNeverReplacesAFile) {
  // The callback adds the file to the platform before run, so that name is taken from the start.
  HeadlessUme ume({}, std::nullopt, [](shell::headless::HeadlessPlatform& platform) {
    platform.add_file("/downloads/report.pdf");
  });
  ASSERT_EQ(ume.app->run(), 0);
  // Two requests in a row: the second must also avoid the name the first just took.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(
        ume.platform->request_download("main", "https://site.test/report.pdf", "report.pdf").kind,
        Kind::Allow);
  }
  const auto& downloads = ume.platform->downloads();
  ASSERT_EQ(downloads.size(), 2u);
  ASSERT_TRUE(downloads[0].destination && downloads[1].destination);
  EXPECT_NE(*downloads[0].destination, "/downloads/report.pdf");
  EXPECT_NE(*downloads[1].destination, "/downloads/report.pdf");
  EXPECT_NE(*downloads[0].destination, *downloads[1].destination);
  // Both stay in /downloads/ under names of their own.
  EXPECT_TRUE(downloads[0].destination->starts_with("/downloads/"));
  EXPECT_TRUE(downloads[1].destination->starts_with("/downloads/"));
}

}  // namespace
}  // namespace ume
