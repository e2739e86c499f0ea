// The "external-navigation" plugin as `run` assembles it, on the headless
// backend: what each navigation is allowed, handed over or arms, and what a
// finished load disarms.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "harness.hpp"
#include "load_watchdog/site_load_state.hpp"

// Rows name only the fields that differ from the usual situation.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ume {
namespace {

using namespace std::chrono_literals;
using shell::FrameKind;
using testing::HeadlessUme;
using TimePoint = shell::Clock::TimePoint;

// What became of a navigation.
enum class Outcome {
  Refused,
  HandedOver,  // to the system, as it was asked for, and refused
  Allowed,     // with nothing counted
  Counted,     // allowed, and the main window's generation stepped
};

struct Navigation {
  const char* webview = "main";
  const char* url;
  FrameKind frame = FrameKind::Main;
  std::uint32_t slow_load_attempts = 0;
  bool same_document = false;
  Outcome outcome;
  std::optional<std::chrono::seconds> watchdog;  // the timeout of the watchdog it arms
};

void PrintTo(const Navigation& n, std::ostream* os) {
  *os << n.webview << " " << n.url << " frame " << static_cast<int>(n.frame) << " attempts "
      << n.slow_load_attempts << (n.same_document ? " same document" : "");
}

using enum Outcome;

const Navigation kNavigations[] = {
    // The main window's own navigations: each allowed one is counted; the
    // product site's arm a watchdog, longer after slow loads.
    {.url = "https://site.test/home", .outcome = Counted, .watchdog = 45s},
    {.url = "https://site.test/home", .slow_load_attempts = 1, .outcome = Counted, .watchdog = 90s},
    {.url = "https://site.test/home",
     .slow_load_attempts = 2,
     .outcome = Counted,
     .watchdog = 180s},
    {.url = "https://site.test/home",
     .slow_load_attempts = 5,
     .outcome = Counted,
     .watchdog = 180s},
    {.url = "https://site.test/account?next=/site/x#top", .outcome = Counted, .watchdog = 45s},
    {.url = "app://localhost/index.html", .outcome = Counted},
    {.url = "about:blank", .outcome = Counted},
    {.url = "blob:https://site.test/0f6a", .outcome = Counted},
    {.url = "https://site.test/site/x", .outcome = HandedOver},
    {.url = "https://site.test:8443/", .outcome = HandedOver},
    {.url = "http://site.test/", .outcome = HandedOver},
    {.url = "https://other.test/page", .outcome = HandedOver},
    {.url = "tel:+15551234", .outcome = HandedOver},
    {.url = "mailto:someone@site.test", .outcome = HandedOver},
    {.url = "data:text/html,hi", .outcome = Refused},
    {.url = "app://elsewhere/index.html", .outcome = Refused},
    {.url = "about:blank#x", .outcome = Refused},
    // A frame the engine did not name is judged as a page.
    {.url = "https://site.test/home",
     .frame = FrameKind::Unknown,
     .outcome = Counted,
     .watchdog = 45s},
    {.url = "https://other.test/page", .frame = FrameKind::Unknown, .outcome = HandedOver},
    {.url = "about:blank", .frame = FrameKind::Unknown, .outcome = Counted},
    {.url = "data:text/html,hi", .frame = FrameKind::Unknown, .outcome = Refused},
    // ... except a frame's own document, which no page has at the top.
    {.url = "about:srcdoc", .frame = FrameKind::Unknown, .outcome = Allowed},
    {.url = "about:srcdoc", .outcome = Refused},
    {.webview = "print-1", .url = "about:srcdoc", .frame = FrameKind::Unknown, .outcome = Allowed},
    {.webview = "print-1", .url = "about:srcdoc", .outcome = Refused},
    // Frames of the main window's page: by scheme alone, never counted or guarded.
    {.url = "https://other.test/embed", .frame = FrameKind::Sub, .outcome = Allowed},
    {.url = "https://site.test/home", .frame = FrameKind::Sub, .outcome = Allowed},
    {.url = "https://site.test/site/x", .frame = FrameKind::Sub, .outcome = Allowed},
    {.url = "http://other.test/", .frame = FrameKind::Sub, .outcome = Allowed},
    {.url = "data:text/html,hi", .frame = FrameKind::Sub, .outcome = Allowed},
    {.url = "about:srcdoc", .frame = FrameKind::Sub, .outcome = Allowed},
    {.url = "mailto:someone@site.test", .frame = FrameKind::Sub, .outcome = HandedOver},
    {.url = "tel:+15551234", .frame = FrameKind::Sub, .outcome = HandedOver},
    {.url = "app://localhost/index.html", .frame = FrameKind::Sub, .outcome = Refused},
    {.url = "file:///etc/passwd", .frame = FrameKind::Sub, .outcome = Refused},
    {.url = "javascript:alert(1)", .frame = FrameKind::Sub, .outcome = Refused},
    // Another fragment of the page shown loads nothing and arms nothing; it
    // is judged like any navigation all the same.
    {.url = "https://site.test/home#part", .same_document = true, .outcome = Allowed},
    {.url = "app://localhost/index.html#x", .same_document = true, .outcome = Allowed},
    {.url = "https://other.test/page#x", .same_document = true, .outcome = HandedOver},
    {.url = "https://site.test/site/x#y", .same_document = true, .outcome = HandedOver},
    // A print window: the general rules for its page, nothing counted; its
    // frames by scheme alone, as in the main window.
    {.webview = "print-1", .url = "https://site.test/print/1", .outcome = Allowed},
    {.webview = "print-1", .url = "app://localhost/index.html", .outcome = Allowed},
    {.webview = "print-1", .url = "https://other.test/page", .outcome = HandedOver},
    {.webview = "print-1", .url = "https://site.test:8443/page", .outcome = HandedOver},
    {.webview = "print-1",
     .url = "https://other.test/embed",
     .frame = FrameKind::Sub,
     .outcome = Allowed},
    {.webview = "print-1",
     .url = "https://site.test:8443/embed",
     .frame = FrameKind::Sub,
     .outcome = Allowed},
    {.webview = "print-1", .url = "data:text/html,hi", .frame = FrameKind::Sub, .outcome = Allowed},
    {.webview = "print-1",
     .url = "mailto:someone@site.test",
     .frame = FrameKind::Sub,
     .outcome = HandedOver},
    {.webview = "print-1",
     .url = "app://localhost/index.html",
     .frame = FrameKind::Sub,
     .outcome = Refused},
    // A sign-in popup: its empty page and https pages outside the
    // application; its frames by scheme alone.
    {.webview = "popup-0", .url = "about:blank", .outcome = Allowed},
    {.webview = "popup-0", .url = "https://accounts.identity.test/signin", .outcome = Allowed},
    {.webview = "popup-0",
     .url = "https://other.test/page",
     .frame = FrameKind::Sub,
     .outcome = Allowed},
    {.webview = "popup-0",
     .url = "https://site.test/home",
     .frame = FrameKind::Sub,
     .outcome = Allowed},
    {.webview = "popup-0", .url = "data:text/html,hi", .frame = FrameKind::Sub, .outcome = Allowed},
    {.webview = "popup-0",
     .url = "app://localhost/index.html",
     .frame = FrameKind::Sub,
     .outcome = Refused},
    {.webview = "popup-0", .url = "https://site.test/site/x", .outcome = Allowed},
    {.webview = "popup-0", .url = "https://site.test/home", .outcome = Refused},
    {.webview = "popup-0", .url = "app://localhost/index.html", .outcome = Refused},
    {.webview = "popup-0", .url = "about:blank#x", .outcome = Refused},
    {.webview = "popup-0", .url = "data:text/html,hi", .outcome = Refused},
    {.webview = "popup-0", .url = "http://other.test/", .outcome = HandedOver},
    {.webview = "popup-0", .url = "mailto:someone@site.test", .outcome = HandedOver},
    {.webview = "popup-0", .url = "tel:+15551234", .frame = FrameKind::Sub, .outcome = HandedOver},
};

class NavigationHook : public ::testing::TestWithParam<Navigation> {};

TEST_P(NavigationHook, AllowsHandsOverOrRefusesAndArmsTheWatchdog) {
  const Navigation& n = GetParam();
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  ume.open_window("print-1");
  ume.open_window("popup-0");
  const auto state = ume.handle().state().get<SiteLoadState>();
  ASSERT_NE(state, nullptr);
  state->slow_load_attempts = n.slow_load_attempts;
  auto& clock = ume.platform->virtual_clock();
  const TimePoint now = clock.now();

  const shell::NavigationVerdict verdict =
      ume.platform->request_navigation(n.webview, n.url, n.frame, false, n.same_document);

  const bool allowed = n.outcome == Allowed || n.outcome == Counted;
  EXPECT_EQ(verdict == shell::NavigationVerdict::Allow, allowed);
  EXPECT_EQ(ume.platform->opened_with_system_urls(),
            n.outcome == HandedOver ? std::vector<std::string>{n.url} : std::vector<std::string>{});
  EXPECT_EQ(state->navigation_generation, n.outcome == Counted ? 1u : 0u);
  EXPECT_EQ(state->slow_load_attempts, n.slow_load_attempts);
  EXPECT_FALSE(state->site_loaded);
  // One more navigation of the main window to the product site, whose
  // watchdog is known, gives the moment to count the sleeping ones.
  ASSERT_EQ(ume.platform->request_navigation("main", "https://site.test/next", FrameKind::Main),
            shell::NavigationVerdict::Allow);
  const auto reference = std::chrono::seconds(45 << std::min(n.slow_load_attempts, 2u));
  std::vector<TimePoint> expected{now + reference};
  if (n.watchdog) expected.push_back(now + *n.watchdog);
  std::sort(expected.begin(), expected.end());
  clock.wait_for_sleepers(expected.size());
  EXPECT_EQ(clock.wake_times(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NavigationHook, ::testing::ValuesIn(kNavigations));

TEST(NavigationHook, TheWatchdogThreadBearsItsNameCutToFifteenBytes) {
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  ASSERT_EQ(ume.platform->request_navigation("main", "https://site.test/home", FrameKind::Main),
            shell::NavigationVerdict::Allow);
  ume.platform->virtual_clock().wait_for_sleepers(1);
  EXPECT_THAT(testing::thread_names(), ::testing::Contains("ume-load-watchd"));
}

struct PageLoadCase {
  const char* webview = "main";
  const char* url;
  shell::PageLoadEvent event = shell::PageLoadEvent::Finished;
  // Expected: the generation steps (every watchdog is disarmed) ...
  bool disarms = false;
  // ... and the slow loads are forgotten and the site is loaded.
  bool site_loaded = false;
};

void PrintTo(const PageLoadCase& c, std::ostream* os) {
  *os << c.webview << " " << c.url << " event " << static_cast<int>(c.event);
}

using enum shell::PageLoadEvent;

const PageLoadCase kPageLoads[] = {
    {.url = "https://site.test/home", .disarms = true, .site_loaded = true},
    {.url = "https://site.test:8443/site/x?q#f", .disarms = true, .site_loaded = true},
    {.url = "https://site.test/home", .event = Started},
    {.url = "https://site.test/home", .event = Failed},
    // The main window keeps its page: nothing is loading any more.
    {.url = "https://site.test/report.pdf", .event = Abandoned, .disarms = true},
    {.url = "https://other.test/away", .event = Abandoned, .disarms = true},
    {.url = "app://localhost/index.html", .event = Abandoned, .disarms = true},
    {.webview = "print-1", .url = "https://site.test/report.pdf", .event = Abandoned},
    {.webview = "popup-0", .url = "https://site.test/report.pdf", .event = Abandoned},
    {.url = "http://site.test/home"},
    {.url = "https://other.test/home"},
    {.url = "app://localhost/index.html"},
    {.webview = "popup-0", .url = "https://site.test/home"},
    {.webview = "print-1", .url = "https://site.test/home"},
};

class PageLoadHook : public ::testing::TestWithParam<PageLoadCase> {};

TEST_P(PageLoadHook, AFinishedProductSitePageOrAnAbandonedLoadInTheMainWindowCounts) {
  const PageLoadCase& c = GetParam();
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  ume.open_window("print-1");
  ume.open_window("popup-0");
  const auto state = ume.handle().state().get<SiteLoadState>();
  state->navigation_generation = 7;
  state->slow_load_attempts = 2;

  ume.platform->page_load(c.webview, c.url, c.event, "");

  EXPECT_EQ(state->navigation_generation, c.disarms ? 8u : 7u);
  EXPECT_EQ(state->slow_load_attempts, c.site_loaded ? 0u : 2u);
  EXPECT_EQ(state->site_loaded, c.site_loaded);
}

INSTANTIATE_TEST_SUITE_P(Cases, PageLoadHook, ::testing::ValuesIn(kPageLoads));

TEST(PageLoadHook, AFailedSiteLoadLeavesItsWatchdogArmedAndTheSiteNotLoaded) {
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  ASSERT_TRUE(ume.platform->fail_load("main", "https://site.test/home", "connection refused"));
  const auto state = ume.handle().state().get<SiteLoadState>();
  EXPECT_EQ(state->navigation_generation, 1u);
  EXPECT_FALSE(state->site_loaded);
  auto& clock = ume.platform->virtual_clock();
  clock.wait_for_sleepers(1);
  EXPECT_EQ(clock.wake_times(), std::vector<TimePoint>{clock.now() + 45s});
}

}  // namespace
}  // namespace ume
