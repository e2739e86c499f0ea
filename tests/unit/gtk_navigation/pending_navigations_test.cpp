/*
 * Tests two parts of navigation bookkeeping. decision_point picks, from a URL and the main frame's
 * URL, the moment a navigation is asked about, plus a flag. PendingNavigations holds navigations
 * under their exact URL until take claims them: entries under one URL come out oldest first, and
 * past kLimit the oldest entry overall is dropped.
 */
#include "shell/gtk/pending_navigations.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

TEST(PendingNavigations, EachNavigationIsAskedAtTheFirstMomentThatKnowsItsFrame) {
  using enum DecisionMoment;
  struct Case {
    const char* url;
    const char* main_frame_url;
    DecisionPoint expected;
  };
  const Case cases[] = {
      {"https://a.test/next", "https://a.test/", {RequestLeaves, false}},
      {"http://a.test/", "about:blank", {RequestLeaves, false}},
      {"HTTPS://a.test/", "", {RequestLeaves, false}},
      // A fragment of another address loads a new document.
      {"https://a.test/next#part", "https://a.test/", {RequestLeaves, false}},
      // A fragment of the main frame's address changes nothing but the fragment.
      {"https://a.test/page#part", "https://a.test/page", {Now, true}},
      {"https://a.test/page#other", "https://a.test/page#part", {Now, true}},
      {"app://localhost/index.html#x", "app://localhost/index.html", {Now, true}},
      // Documents the engine makes answer with a response that names the frame.
      {"data:text/html,x", "https://a.test/", {Response, false}},
      {"DATA:text/html,x", "https://a.test/", {Response, false}},
      {"blob:https://a.test/1", "https://a.test/", {Response, false}},
      {"app://localhost/index.html", "", {Response, false}},
      {"app://elsewhere/x", "https://a.test/", {Response, false}},
      // Neither a request nor a response.
      {"about:srcdoc", "https://a.test/", {Now, false}},
      {"about:blank", "https://a.test/", {Now, false}},
      {"mailto:a@a.test", "https://a.test/", {Now, false}},
      {"file:///etc/hostname", "https://a.test/", {Now, false}},
      {"javascript:void(0)", "https://a.test/", {Now, false}},
      {"application:x", "https://a.test/", {Now, false}},
      {"", "https://a.test/", {Now, false}},
  };
  for (const Case& c : cases) {
    // Streaming the URL names the failing row.
    EXPECT_EQ(decision_point(c.url, c.main_frame_url), c.expected) << c.url;
  }
}

// Only type and gesture are set, and the verdict defaults to none.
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

  // Two entries share x with y in between. take returns the Link first, the Reload second, then
  // nothing, and takes of x leave y alone.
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
  // oldest plus entries 1 to kLimit − 1 fill exactly kLimit places. newest makes kLimit + 1, so
  // oldest goes, while "1" and newest remain.
  kept.add("https://a.test/newest", pending(NavigationType::Other, false));
  EXPECT_EQ(kept.take("https://a.test/oldest"), std::nullopt);
  EXPECT_TRUE(kept.take("https://a.test/1"));
  EXPECT_TRUE(kept.take("https://a.test/newest"));
}

}  // namespace
}  // namespace shell::gtk
