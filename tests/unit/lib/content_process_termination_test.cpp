// The termination hook as `run` installs it, on the headless backend in
// virtual time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

#include "harness.hpp"

// Rows name only the fields that differ from the usual situation.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ume {
namespace {

using namespace std::chrono_literals;
using testing::CapturedStderr;
using testing::HeadlessUme;

// Where a webview is sent when it goes to the crash screen; rows expecting CrashScreen check the
// URL against it.
const std::string kCrashRecoveryAddress = "app://localhost/index.html?recover=webkit-crash";

// What became of the webview whose content process ended.
enum class Recovery { Reloaded, CrashScreen, Kept };

// One termination and what it should lead to. The defaults describe a crash of the main webview
// that is reloaded and reported.
struct Termination {
  const char* webview = "main";
  // The loop advances virtual time by the difference from the previous row, so rows must come in
  // non-decreasing order of this value.
  std::chrono::seconds at;               // since the first
  // Rows sharing an id stand for one process ending: it counts once toward a crash loop and only
  // its first row is reported. Rows without an id each count on their own.
  std::optional<std::uint64_t> process;  // the web process that ended, when known
  // Expected:
  bool crash_loop = false;
  Recovery recovery = Recovery::Reloaded;
  bool reported = true;  // its line on standard error: once for each process
};

struct Sequence {
  const char* what;
  std::vector<Termination> terminations;
  // Makes navigation on the headless platform fail, so the crash screen cannot be loaded and the
  // webview is reloaded instead.
  bool navigation_fails = false;
};

// googletest prints a parameter through this, so failures name the sequence instead of dumping
// bytes.
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.what; }

using enum Recovery;

// A third termination less than 60 s after the first of the three is a crash loop. At 0, 30 and 60
// s the first is exactly 60 s old and no longer counts. In "older ones age out", only 70, 75 and
// 80 lie within the minute at 80 s, so 80 is a loop, while 75 has just two inside.
const Sequence kSequences[] = {
    {.what = "30 s apart: the first is 60 s old at the third",
     .terminations = {{.at = 0s}, {.at = 30s}, {.at = 60s}}},
    {.what = "third within 60 s",
     .terminations = {{.at = 0s},
                      {.at = 10s},
                      {.at = 20s, .crash_loop = true, .recovery = CrashScreen}}},
    {.what = "a fourth while two others are recent",
     .terminations = {{.at = 0s},
                      {.at = 10s},
                      {.at = 20s, .crash_loop = true, .recovery = CrashScreen},
                      {.at = 25s, .crash_loop = true, .recovery = CrashScreen}}},
    {.what = "older ones age out",
     .terminations = {{.at = 0s},
                      {.at = 10s},
                      {.at = 70s},
                      {.at = 75s},
                      {.at = 80s, .crash_loop = true, .recovery = CrashScreen}}},
    {.what = "every webview counts, a print window is sent back too",
     .terminations =
         {{.webview = "print-1", .at = 0s},
          {.at = 10s},
          {.webview = "print-1", .at = 20s, .crash_loop = true, .recovery = CrashScreen}}},
    {.what = "a sign-in popup refuses the start screen and keeps its page",
     .terminations = {{.at = 0s},
                      {.at = 10s},
                      {.webview = "popup-0", .at = 20s, .crash_loop = true, .recovery = Kept}}},
    {.what = "one process that held three webviews ended once",
     .terminations = {{.at = 0s, .process = 7},
                      {.webview = "print-1", .at = 0s, .process = 7, .reported = false},
                      {.webview = "popup-0", .at = 0s, .process = 7, .reported = false},
                      {.at = 10s, .process = 8},
                      {.at = 20s, .process = 9, .crash_loop = true, .recovery = CrashScreen}}},
    {.what = "every webview of the process that makes a crash loop goes to the start screen",
     .terminations = {{.at = 0s, .process = 7},
                      {.webview = "print-1", .at = 10s, .process = 8},
                      {.at = 20s, .process = 9, .crash_loop = true, .recovery = CrashScreen},
                      {.webview = "print-1",
                       .at = 20s,
                       .process = 9,
                       .crash_loop = true,
                       .recovery = CrashScreen,
                       .reported = false},
                      {.webview = "popup-0",
                       .at = 20s,
                       .process = 9,
                       .crash_loop = true,
                       .recovery = Kept,
                       .reported = false}}},
    {.what = "the start screen cannot be asked for: reloaded instead",
     .terminations = {{.at = 0s}, {.at = 10s}, {.at = 20s, .crash_loop = true}},
     .navigation_fails = true},
};

class ContentProcessTermination : public ::testing::TestWithParam<Sequence> {};

// Each sequence runs on a new app with print-1 and popup-0 open beside main, so any row may target
// them. In a loop, every webview of the ending process goes to the crash screen except popup-0,
// which keeps its page without a reload.
TEST_P(ContentProcessTermination, ReloadsUntilTheThirdWithinAMinute) {
  const Sequence& s = GetParam();
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  ume.open_window("print-1");
  ume.open_window("popup-0");
  if (s.navigation_fails) ume.platform->fail(shell::headless::Operation::Navigate, "gone");
  // Standard error is captured only from here, after startup and the extra windows, so the
  // comparison at the end sees just the termination lines.
  CapturedStderr captured;
  std::string lines;
  std::chrono::seconds now{0};
  for (const Termination& t : s.terminations) {
    SCOPED_TRACE(std::to_string(t.at.count()) + " s, " + t.webview);
    ume.platform->advance_time(t.at - now);
    now = t.at;
    // A copy, taken before the termination changes the record.
    const shell::headless::WindowRecord before = *ume.platform->window(t.webview);

    ume.platform->terminate_content_process(t.webview, shell::TerminationReason::Crashed,
                                            t.process);

    // The expected line is added only for rows marked reported, so further webviews of the same
    // process add none.
    if (t.reported) {
      lines += std::string("WebKit content process terminated (crash loop: ") +
               (t.crash_loop ? "true" : "false") + ")\n";
    }
    const shell::headless::WindowRecord& after = *ume.platform->window(t.webview);
    // Only Reloaded adds a reload. CrashScreen replaces the URL, and Kept leaves both as they
    // were.
    EXPECT_EQ(after.reloads, before.reloads + (t.recovery == Reloaded ? 1 : 0));
    EXPECT_EQ(after.url, t.recovery == CrashScreen ? kCrashRecoveryAddress : before.url);
  }
  // All lines are compared at once, so an extra or missing report anywhere fails the sequence.
  EXPECT_EQ(captured.take(), lines);
}

INSTANTIATE_TEST_SUITE_P(Sequences, ContentProcessTermination, ::testing::ValuesIn(kSequences));

}  // namespace
}  // namespace ume
