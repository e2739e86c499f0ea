#include "lib/deep_link_forwarding.hpp"

#include <gtest/gtest.h>

#include "harness.hpp"

namespace ume {
namespace {

struct Forwarded {
  testing::HeadlessUme ume;
  std::vector<std::string> payloads;

  Forwarded() {
    EXPECT_EQ(ume.app->run(), 0);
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

TEST(DeepLinkForwarding, TheFirstReadyForwardsTheLatestHandOverOnce) {
  Forwarded f;
  f.ume.platform->open_urls({"ume://first"});
  f.ume.platform->open_urls({"https://not-ours.test/", "ume://second", "ume://third"});
  EXPECT_EQ(f.payloads, (std::vector<std::string>{"\"ume://first\"", "\"ume://second\"",
                                                   "\"ume://third\""}));
  f.payloads.clear();
  f.page_ready();
  EXPECT_EQ(f.payloads, (std::vector<std::string>{"\"ume://second\"", "\"ume://third\""}));
  f.payloads.clear();
  f.page_ready();
  EXPECT_TRUE(f.payloads.empty());
}

TEST(DeepLinkForwarding, WithoutAnyLinkTheReadyForwardsNothing) {
  Forwarded f;
  f.page_ready();
  f.ume.platform->open_urls({"not a url", "https://x.test/"});
  f.page_ready();
  EXPECT_TRUE(f.payloads.empty());
}

TEST(DeepLinkForwarding, PagesListeningReceiveTheEvent) {
  Forwarded f;
  ASSERT_EQ(f.ume.call("main", "plugin:event|listen", testing::kSite,
                       {{"event", "deep-link"}, {"handler", 3}})
                .status,
            200);
  f.ume.platform->open_urls({"ume://x"});
  f.ume.platform->run_pending();
  const auto& evaluated = f.ume.platform->window("main")->evaluated;
  ASSERT_FALSE(evaluated.empty());
  EXPECT_NE(evaluated.back().find("(3, { event: \"deep-link\", payload: \"ume://x\" })"),
            std::string::npos);
}

}  // namespace
}  // namespace ume
