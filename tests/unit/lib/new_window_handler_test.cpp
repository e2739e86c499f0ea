/*
 * Checks how a page's request for a new window is decided: opened as a sign-in popup or a print
 * window, handed to the system opener, or refused. The table test starts a fresh headless ume for
 * each row and sends the row's URL and features as if from the "main" webview. It then compares
 * the verdict, the URLs given to the system, the window list and the opened window's spec. Further
 * tests check that popups and print windows share one process-wide counter that failed creations
 * also advance, that requests from opened windows are let through, and which monitor's work area a
 * popup is clamped to.
 */
#include "lib/new_window_handler.hpp"

#include <gtest/gtest.h>

#include "harness.hpp"

// Rows name only the fields that differ from the usual situation.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ume {
namespace {

using shell::Monitor;
using shell::NewWindowVerdict;
using shell::Position;
using shell::Size;
using shell::WindowFeatures;
using testing::HeadlessUme;

// Nothing covers both refused requests and requests handed to the system, since neither opens a
// window inside ume.
enum class Opens { Nothing, Popup, Print };

struct Decision {
  const char* what;
  std::string url;
  // By default a row asks for 500x600 at (100, 200); rows set std::nullopt to model a link with a
  // new-window target, which carries no features.
  std::optional<WindowFeatures> features = WindowFeatures{Size{500, 600}, Position{100, 200}};
  // Expected:
  Opens opens = Opens::Nothing;
  bool handed_to_system = false;
  std::string title;
  // Compared against the opened window's width and height; popups without a requested size expect
  // 800x600, print windows always 900x1000.
  Size size;
  // Absent when the window should get the platform's default place, as for print windows and
  // popups asked without a position.
  std::optional<Position> position;
  bool centred = false;
};

// Popup rows assume the default headless work area {0, 25, 1440, 875}: the popup asked at (1200,
// 0) with 500x600 moves to x = 1440 - 500 = 940 and to y = 25, the work area's top.
const Decision kDecisions[] = {
    {.what = "sign-in page with size and position",
     .url = "https://accounts.identity.test/sign-in?x=1",
     .opens = Opens::Popup,
     .title = "accounts.identity.test",
     .size = {500, 600},
     .position = Position{100, 200}},
    {.what = "sign-in popup off the right edge is moved in",
     .url = "https://login.identity.test/",
     .features = WindowFeatures{Size{500, 600}, Position{1200, 0}},
     .opens = Opens::Popup,
     .title = "login.identity.test",
     .size = {500, 600},
     .position = Position{940, 25}},
    {.what = "sign-in popup without a position keeps the default place",
     .url = "https://auth.identity.test/",
     .features = WindowFeatures{Size{400, 300}, std::nullopt},
     .opens = Opens::Popup,
     .title = "auth.identity.test",
     .size = {400, 300}},
    {.what = "sign-in popup without a size keeps its position unclamped",
     .url = "https://auth.identity.test/",
     .features = WindowFeatures{std::nullopt, Position{5000, -40}},
     .opens = Opens::Popup,
     .title = "auth.identity.test",
     .size = {800, 600},
     .position = Position{5000, -40}},
    {.what = "sign-in link with a new-window target",
     .url = "https://accounts.identity.test/",
     .features = std::nullopt,
     .opens = Opens::Popup,
     .title = "accounts.identity.test",
     .size = {800, 600}},
    {.what = "sign-in host on another port is still a popup",
     .url = "https://accounts.identity.test:8443/",
     .opens = Opens::Popup,
     .title = "accounts.identity.test",
     .size = {500, 600},
     .position = Position{100, 200}},
    {.what = "sign-in host over http goes to the system",
     .url = "http://accounts.identity.test/",
     .handed_to_system = true},
    {.what = "sub-domain of a sign-in host goes to the system",
     .url = "https://x.accounts.identity.test/",
     .handed_to_system = true},
    {.what = "print page",
     .url = "https://site.test/print/42",
     .opens = Opens::Print,
     .title = "ume",
     .size = {900, 1000},
     .centred = true},
    {.what = "print page by a link",
     .url = "https://site.test/print/",
     .features = std::nullopt,
     .opens = Opens::Print,
     .title = "ume",
     .size = {900, 1000},
     .centred = true},
    {.what = "print page of the asset host",
     .url = "http://app.localhost/print/x",
     .opens = Opens::Print,
     .title = "ume",
     .size = {900, 1000},
     .centred = true},
    {.what = "/printx is no print page", .url = "https://site.test/printx"},
    {.what = "/print is no print page", .url = "https://site.test/print"},
    {.what = "/Print/ is no print page", .url = "https://site.test/Print/1"},
    {.what = "print page in a blob", .url = "blob:https://site.test/print/1"},
    {.what = "other product page", .url = "https://site.test/dashboard"},
    {.what = "about:blank", .url = "about:blank"},
    {.what = "start screen", .url = "app://localhost/index.html"},
    {.what = "print page on another port goes to the system",
     .url = "https://site.test:8443/print/1",
     .handed_to_system = true},
    {.what = "product page that leaves the application",
     .url = "https://site.test/site/print/1",
     .handed_to_system = true},
    {.what = "other https host", .url = "https://elsewhere.test/page", .handed_to_system = true},
    {.what = "mailto", .url = "mailto:someone@elsewhere.test", .handed_to_system = true},
    {.what = "tel", .url = "tel:+15550100", .handed_to_system = true},
    {.what = "data", .url = "data:text/html,<p>hi"},
    {.what = "javascript", .url = "javascript:alert(1)"},
    {.what = "file", .url = "file:///etc/passwd"},
};

// Lets gtest name a failing row by its description instead of dumping the struct's bytes.
void PrintTo(const Decision& d, std::ostream* os) { *os << d.what; }

class NewWindowDecision : public ::testing::TestWithParam<Decision> {};

TEST_P(NewWindowDecision, OpensRefusesOrHandsOver) {
  const Decision& d = GetParam();
  HeadlessUme ume;
  // The application must have finished its start-up, which creates the "main" window, before a
  // request can name it as opener.
  ASSERT_EQ(ume.app->run(), 0);
  const NewWindowVerdict verdict = ume.platform->request_new_window("main", d.url, d.features);

  // Exactly the requested URL reaches the system opener when the row expects a hand-over, and
  // nothing otherwise.
  EXPECT_EQ(ume.platform->opened_with_system_urls(),
            d.handed_to_system ? std::vector<std::string>{d.url} : std::vector<std::string>{});
  const auto labels = ume.platform->window_labels();
  // Handed-over rows end here too: the verdict is still Refuse, and only "main" remains.
  if (d.opens == Opens::Nothing) {
    EXPECT_EQ(verdict.kind, NewWindowVerdict::Kind::Refuse);
    EXPECT_EQ(labels, std::vector<std::string>{"main"});
    return;
  }
  ASSERT_EQ(verdict.kind, NewWindowVerdict::Kind::Open);
  ASSERT_EQ(labels.size(), 2u);
  // The new window is appended after "main", and the verdict names it.
  EXPECT_EQ(labels[1], verdict.window_label);
  EXPECT_TRUE(verdict.window_label.starts_with(d.opens == Opens::Popup ? "popup-" : "print-"))
      << verdict.window_label;
  const auto* opened = ume.platform->window(verdict.window_label);
  ASSERT_NE(opened, nullptr);
  // The opened window is tied to the requesting webview.
  EXPECT_EQ(opened->spec.related_webview, std::optional<std::string>("main"));
  EXPECT_EQ(opened->spec.config.title, d.title);
  EXPECT_EQ((Size{opened->spec.config.width, opened->spec.config.height}), d.size);
  EXPECT_EQ(opened->spec.config.position, d.position);
  // Print windows are centred by the platform, so they carry no position of their own.
  EXPECT_EQ(opened->spec.config.center, d.centred);
  // Print windows carry the application's title bar from their first showing;
  // popups keep the native one.
  EXPECT_TRUE(opened->visible);
  // Counts title-bar dressings applied before the first showing: 1 for print windows, 0 for
  // popups.
  EXPECT_EQ(opened->dressings_when_first_shown, d.opens == Opens::Print ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, NewWindowDecision, ::testing::ValuesIn(kDecisions));

// The number after the label's kind.
std::uint32_t window_number(const std::string& label) {
  // Parses the text after the first '-', e.g. "popup-7" gives 7; std::stoul throws if no digits
  // follow.
  return static_cast<std::uint32_t>(std::stoul(label.substr(label.find('-') + 1)));
}

// The counter lives as long as the process, which may have opened windows in
// other tests: numbers are checked from the first one this test sees.
TEST(NewWindowHandler, NumbersPopupsAndPrintWindowsTogetherFailuresIncluded) {
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  const WindowFeatures features{Size{500, 600}, Position{100, 200}};
  // The first label fixes the base n, because earlier tests in the same process may already have
  // used numbers.
  const std::string first =
      ume.platform->request_new_window("main", "https://accounts.identity.test/", features)
          .window_label;
  ASSERT_TRUE(first.starts_with("popup-")) << first;
  const std::uint32_t n = window_number(first);
  EXPECT_EQ(
      ume.platform->request_new_window("main", "https://site.test/print/1", features).window_label,
      "print-" + std::to_string(n + 1));
  EXPECT_EQ(ume.platform->request_new_window("main", "https://login.identity.test/", features)
                .window_label,
            "popup-" + std::to_string(n + 2));

  // A second instance whose window creation fails; its attempts still take numbers from the shared
  // counter.
  HeadlessUme failing;
  ASSERT_EQ(failing.app->run(), 0);
  failing.platform->fail(shell::headless::Operation::CreateWindow, "no display");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(
      failing.platform->request_new_window("main", "https://site.test/print/2", features).kind,
      NewWindowVerdict::Kind::Refuse);
  EXPECT_EQ(
      failing.platform->request_new_window("main", "https://auth.identity.test/", features).kind,
      NewWindowVerdict::Kind::Refuse);
  // Each failure writes one line to standard error naming the kind of window.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "print window failed: no display\n"
            "sign-in popup window failed: no display\n");
  EXPECT_EQ(failing.platform->window_labels(), std::vector<std::string>{"main"});

  // The two failed attempts used n + 3 and n + 4, so the next print window in the first instance
  // is n + 5.
  EXPECT_EQ(
      ume.platform->request_new_window("main", "https://site.test/print/3", features).window_label,
      "print-" + std::to_string(n + 5));
}

// Requests coming from a popup or print window get Allow, meaning no new-window or download rule
// applies there.
TEST(NewWindowHandler, OpenedWindowsCarryNoHandlers) {
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  const std::string popup =
      ume.platform->request_new_window("main", "https://accounts.identity.test/", std::nullopt)
          .window_label;
  const std::string print =
      ume.platform->request_new_window("main", "https://site.test/print/1", std::nullopt)
          .window_label;
  ASSERT_FALSE(popup.empty());
  ASSERT_FALSE(print.empty());
  for (const std::string& opener : {popup, print}) {
    for (const char* url : {"https://site.test/print/2", "https://accounts.identity.test/",
                            "https://elsewhere.test/"}) {
      // Print, sign-in and foreign URLs alike get Allow: none opens a ume window or reaches the
      // system opener.
      EXPECT_EQ(ume.platform->request_new_window(opener, url, std::nullopt).kind,
                NewWindowVerdict::Kind::Allow)
          << opener << " " << url;
    }
    EXPECT_EQ(ume.platform->request_download(opener, "https://elsewhere.test/f.zip", "f.zip").kind,
              shell::DownloadVerdict::Kind::Allow);
  }
  // Still just the three windows: the Allow answers created nothing.
  EXPECT_EQ(ume.platform->window_labels(), (std::vector<std::string>{"main", popup, print}));
  EXPECT_TRUE(ume.platform->opened_with_system_urls().empty());
}

// Which monitor's work area holds a popup asked at (1200, 100), 500x600.
struct MonitorChoice {
  const char* what;
  std::optional<Monitor> primary;
  // What the main window reports; absent: the primary display, as a window on it would.
  std::optional<std::optional<Monitor>> main_window_monitor;
  bool main_window_gone = false;
  Position expected;
};

// Laptop work area {0, 25, 1440, 875}: the popup at (1200, 100) moves to x = 1440 - 500 = 940, and
// y stays 100 since 100 + 600 fits below 900.
const Monitor kLaptop{"laptop", {0, 0, 1440, 900}, {0, 25, 1440, 875}, 2};
// External work area {2000, 0, 1000, 800}: x rises from 1200 to its left edge, 2000, and 2000 +
// 500 still fits within 3000.
const Monitor kExternal{"external", {2000, 0, 1000, 800}, {2000, 0, 1000, 800}, 1};

const MonitorChoice kMonitorChoices[] = {
    {.what = "the main window's monitor",
     .primary = kExternal,
     .main_window_monitor = kLaptop,
     .expected = {940, 100}},
    {.what = "the main window's monitor unknown: the primary display",
     .primary = kExternal,
     .main_window_monitor = std::optional<Monitor>{},
     .expected = {2000, 100}},
    {.what = "no main window: the primary display",
     .primary = kExternal,
     .main_window_monitor = kLaptop,
     .main_window_gone = true,
     .expected = {2000, 100}},
    {.what = "no monitor at all: as requested",
     .primary = std::nullopt,
     .main_window_monitor = std::optional<Monitor>{},
     .expected = {1200, 100}},
    {.what = "no main window and no primary display: as requested",
     .primary = std::nullopt,
     .main_window_gone = true,
     .expected = {1200, 100}},
};

void PrintTo(const MonitorChoice& c, std::ostream* os) { *os << c.what; }

class PopupMonitor : public ::testing::TestWithParam<MonitorChoice> {};

TEST_P(PopupMonitor, ClampsToTheRightWorkArea) {
  const MonitorChoice& c = GetParam();
  // Arguments: default steps, the row's primary monitor, no platform tweak, and a config change
  // that drops the main window when asked.
  HeadlessUme ume({}, c.primary, {}, c.main_window_gone ? testing::without_main_window : nullptr);
  ASSERT_EQ(ume.app->run(), 0);
  // Applied only when the row gives a value, so absent rows keep the headless default.
  if (c.main_window_monitor) ume.platform->set_window_monitor("main", *c.main_window_monitor);
  // Without a main window the request comes from another window's page.
  shell::WindowConfig other;
  other.label = "other";
  other.url = "about:blank";
  // The requester must exist even when "main" does not; about:blank keeps it free of any page.
  ASSERT_TRUE(ume.handle().window_builder(other).build().ok());

  shell::NavigationRequest request;
  request.webview = "other";
  request.url = util::parse_url("https://accounts.identity.test/").value();
  request.new_window = WindowFeatures{Size{500, 600}, Position{1200, 100}};
  shell::AppHandle app = ume.handle();
  // Called directly, not through the platform, so the request can come from "other" with settings
  // built from the test values.
  const NewWindowVerdict verdict =
      handle_new_window(app, NavigationSettings::from(testing::test_values()), request);
  ASSERT_EQ(verdict.kind, NewWindowVerdict::Kind::Open);
  const auto* popup = ume.platform->window(verdict.window_label);
  ASSERT_NE(popup, nullptr);
  // The clamped position shows which work area was chosen; with no monitor at all, the requested
  // (1200, 100) stays.
  EXPECT_EQ(popup->spec.config.position, std::optional<Position>(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Monitors, PopupMonitor, ::testing::ValuesIn(kMonitorChoices));

}  // namespace
}  // namespace ume
