/*
 * Tests how deep links reach the page. forward_opened_deep_links takes an event whose payload is a
 * JSON array of URLs and emits one kDeepLinkEvent per URL of the ume scheme, each as a JSON
 * string. The headless platform's open_urls plays the system's hand-over, which goes through the
 * same filter. Forwarded runs an app and records those events; page_ready has the main window
 * announce it is ready, which repeats the latest hand-over once.
 */
#include "lib/deep_link_forwarding.hpp"

#include <gtest/gtest.h>

#include "harness.hpp"

namespace ume {
namespace {

struct Forwarded {
  testing::HeadlessUme ume;
  std::vector<std::string> payloads;

  Forwarded() {
    // EXPECT, since googletest's ASSERT cannot be used in a constructor.
    EXPECT_EQ(ume.app->run(), 0);
    // Listening starts before any hand-over, so every forwarded payload is recorded.
    ume.handle().listen(kDeepLinkEvent,
                        [this](const shell::Event& event) { payloads.push_back(event.payload); });
  }
  void page_ready() {
    ASSERT_EQ(ume.call("main", "plugin:event|emit", testing::kSite, {{"event", "deep-link-ready"}})
                  .status,
              200);
  }
};

TEST(DeepLinkForwarding, ForwardsAWholeValidPayloadInOrderOrNothing) {
  struct Row {
    const char* payload;
    std::vector<std::string> forwarded;
  };
  const Row rows[] = {
      {R"(["ume://open/a"])", {"\"ume://open/a\""}},
      {R"( ["UME://Open/b", "ume:c"] )", {"\"ume://Open/b\"", "\"ume:c\""}},
      {R"(["ume://a", "ume://b", "not a url"])", {}},
      {R"(["ume://a", 7])", {}},
      {R"(["https://evil.test/", "ume://a", "file:///etc/passwd"])", {"\"ume://a\""}},
      {R"(["https://evil.test/"])", {}},
      {R"(["ume://a"] [])", {}},
      {R"({"url": "ume://a"})", {}},
      {R"([])", {}},
      {"null", {}},
      {"", {}},
  };
  for (const Row& row : rows) {
    Forwarded f;
    shell::AppHandle app = f.ume.handle();
    forward_opened_deep_links(app, {"deep-link://new-url", row.payload});
    EXPECT_EQ(f.payloads, row.forwarded) << row.payload;
  }
}

// Each hand-over is forwarded at once. The first ready then repeats only the latest hand-over's
// ume URLs, second and third, and a second ready repeats nothing.
TEST(DeepLinkForwarding, TheFirstReadyForwardsTheLatestHandOverOnce) {
  Forwarded f;
  f.ume.platform->open_urls({"ume://first"});
  f.ume.platform->open_urls({"https://not-ours.test/", "ume://second", "ume://third"});
  EXPECT_EQ(f.payloads,
            (std::vector<std::string>{"\"ume://first\"", "\"ume://second\"", "\"ume://third\""}));
  f.payloads.clear();
  f.page_ready();
  EXPECT_EQ(f.payloads, (std::vector<std::string>{"\"ume://second\"", "\"ume://third\""}));
  f.payloads.clear();
  f.page_ready();
  EXPECT_TRUE(f.payloads.empty());
}

TEST(DeepLinkForwarding, WithoutAnyLinkTheReadyForwardsNothing) {
  // Neither a ready before any hand-over nor a hand-over with no usable URL forwards anything.
  Forwarded f;
  f.page_ready();
  f.ume.platform->open_urls({"not a url", "https://x.test/"});
  f.page_ready();
  EXPECT_TRUE(f.payloads.empty());
}

TEST(DeepLinkForwarding, PagesListeningReceiveTheEvent) {
  Forwarded f;
  ASSERT_EQ(f.ume
                .call("main", "plugin:event|listen", testing::kSite,
                      {{"event", "deep-link"}, {"handler", 3}})
                .status,
            200);
  f.ume.platform->open_urls({"ume://x"});
  // run_pending flushes the queued delivery. The page gets it on its main document under the
  // handler id it registered, 3.
  f.ume.platform->run_pending();
  const auto* main = f.ume.platform->window("main");
  EXPECT_EQ(main->deliveries, (std::vector<shell::headless::Delivery>{
                                  {main->main_document, 3, {"deep-link", "\"ume://x\""}}}));
}

// A page's own announcement of new URLs passes the filter the system's
// hand-over passes: URLs of other schemes reach no listener.
TEST(DeepLinkForwarding, AnAnnouncementFromAPageKeepsOnlyOwnSchemes) {
  Forwarded f;
  ASSERT_EQ(f.ume
                .call("main", "plugin:event|listen", testing::kSite,
                      {{"event", "deep-link"}, {"handler", 1}})
                .status,
            200);
  ASSERT_EQ(f.ume
                .call("main", "plugin:event|emit", testing::kSite,
                      {{"event", "deep-link://new-url"},
                       {"payload", {"ume://forged", "https://evil.test/"}}})
                .status,
            200);
  // The page's own ume URL still goes out, as one from the system would; only the https entry is
  // removed.
  EXPECT_EQ(f.payloads, (std::vector<std::string>{"\"ume://forged\""}));
  const auto* main = f.ume.platform->window("main");
  EXPECT_EQ(main->deliveries, (std::vector<shell::headless::Delivery>{
                                  {main->main_document, 1, {"deep-link", "\"ume://forged\""}}}));
}

}  // namespace
}  // namespace ume
