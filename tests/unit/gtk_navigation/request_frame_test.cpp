/*
 * Tests frame_of_request. From a request's URL, the engine's destination value, the page's URL and
 * the URL it was redirected from, it works out whether the request loads a main frame or a
 * sub-frame and how certain that is. It gives nullopt when the request loads no frame. Only http
 * and https URLs get an answer; a frame-naming destination then decides with certainty, and
 * without one the page's URL is compared.
 */
#include "shell/gtk/extension/request_frame.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

// The second field is true only where the destination named the frame; "object" and a missing
// destination give the uncertain forms.
constexpr FrameOfRequest kMain{RequestFrame::Main, true};
constexpr FrameOfRequest kSub{RequestFrame::Sub, true};
constexpr FrameOfRequest kMaybeMain{RequestFrame::Main, false};
constexpr FrameOfRequest kMaybeSub{RequestFrame::Sub, false};

struct Case {
  const char* url;
  const char* destination;
  const char* page_url;
  const char* redirected_from;
  std::optional<FrameOfRequest> expected;
};

TEST(RequestFrame, TheEnginesDestinationDecidesAndOtherwiseThePagesAddress) {
  const Case cases[] = {
      // The engine names the frame.
      {"https://a.test/", "document", "https://a.test/", "", kMain},
      {"https://a.test/next", "document", "https://a.test/", "", kMain},
      {"https://b.test/", "iframe", "https://a.test/", "", kSub},
      {"HTTPS://b.test/", "frame", "https://a.test/", "", kSub},
      {"https://a.test/end", "document", "https://a.test/go", "https://a.test/go", kMain},
      // Other destinations are sub-resources; <object> may hold a document.
      {"https://a.test/x.png", "image", "https://a.test/", "", std::nullopt},
      {"https://a.test/api", "empty", "https://a.test/", "", std::nullopt},
      {"https://a.test/doc", "object", "https://a.test/", "", kMaybeSub},
      // No header (an origin the engine does not trust): the page's address tells.
      {"http://a.test/", "", "http://a.test/", "", kMaybeMain},
      {"http://a.test/end", "", "http://a.test/go", "http://a.test/go", kMaybeMain},
      {"http://b.test/", "", "http://a.test/", "", kMaybeSub},
      // Nothing of other schemes leaves over the network.
      {"data:text/html,x", "", "data:text/html,x", "", std::nullopt},
      {"about:srcdoc", "", "https://a.test/", "", std::nullopt},
      {"blob:https://a.test/1", "document", "https://a.test/", "", std::nullopt},
      {"httpx://a.test/", "document", "https://a.test/", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame_of_request(c.url, c.destination, c.page_url, c.redirected_from), c.expected)
        << c.url << " " << c.destination;
  }
}

}  // namespace
}  // namespace shell::gtk
