#include "shell/gtk/pending_navigations.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

TEST(PendingNavigations, OnlyNetworkLoadsOfANewDocumentWaitForTheirRequest) {
  struct Case {
    const char* url;
    const char* main_frame_url;
    bool waits;
  };
  const Case cases[] = {
      {"https://a.test/next", "https://a.test/", true},
      {"http://a.test/", "about:blank", true},
      {"HTTPS://a.test/", "", true},
      // A fragment of another address loads a new document.
      {"https://a.test/next#part", "https://a.test/", true},
      // A fragment of the main frame's address changes nothing but the fragment.
      {"https://a.test/page#part", "https://a.test/page", false},
      {"https://a.test/page#other", "https://a.test/page#part", false},
      {"data:text/html,x", "https://a.test/", false},
      {"about:srcdoc", "https://a.test/", false},
      {"blob:https://a.test/1", "https://a.test/", false},
      {"app://localhost/index.html", "", false},
      {"javascript:void(0)", "https://a.test/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decided_as_request_leaves(c.url, c.main_frame_url), c.waits) << c.url;
  }
}

PendingNavigations::Pending pending(NavigationType type, bool gesture,
                                    std::optional<NavigationVerdict> verdict = std::nullopt) {
  NavigationRequest request;
  request.type = type;
  request.user_gesture = gesture;
  return {request, verdict};
}

TEST(PendingNavigations, EachRequestTakesTheOldestNavigationOfItsAddress) {
  PendingNavigations kept;
  kept.add("https://a.test/x", pending(NavigationType::Link, true));
  kept.add("https://a.test/y", pending(NavigationType::Form, false, NavigationVerdict::Allow));
  kept.add("https://a.test/x", pending(NavigationType::Reload, false));

  const auto first = kept.take("https://a.test/x");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->request.type, NavigationType::Link);
  EXPECT_TRUE(first->request.user_gesture);
  EXPECT_EQ(first->verdict, std::nullopt);
  EXPECT_EQ(kept.take("https://a.test/x")->request.type, NavigationType::Reload);
  EXPECT_EQ(kept.take("https://a.test/x"), std::nullopt);
  EXPECT_EQ(kept.take("https://a.test/y")->verdict, NavigationVerdict::Allow);
  // The address as the engine spells it, nothing looser.
  kept.add("https://a.test/z#f", pending(NavigationType::Link, false));
  EXPECT_EQ(kept.take("https://a.test/z"), std::nullopt);
}

TEST(PendingNavigations, NavigationsWhoseRequestNeverCameAreLetGoOldestFirst) {
  PendingNavigations kept;
  kept.add("https://a.test/oldest", pending(NavigationType::Link, false));
  for (std::size_t i = 1; i < PendingNavigations::kLimit; ++i) {
    kept.add("https://a.test/" + std::to_string(i), pending(NavigationType::Other, false));
  }
  kept.add("https://a.test/newest", pending(NavigationType::Other, false));
  EXPECT_EQ(kept.take("https://a.test/oldest"), std::nullopt);
  EXPECT_TRUE(kept.take("https://a.test/1"));
  EXPECT_TRUE(kept.take("https://a.test/newest"));
}

}  // namespace
}  // namespace shell::gtk
