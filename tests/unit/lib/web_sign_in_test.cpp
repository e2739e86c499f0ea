/*
 * Tests the sign_in_with_web_session command. A page in the main window asks for a sign-in, the
 * app opens a modal window labelled web-auth-… and watches it for a navigation to the callback
 * scheme. The request is answered either with that URL (status 200) or with an error text (status
 * 400). The WebSignIn fixture runs a headless ume whose data directory lies in a scratch folder.
 * It sends requests and then settles the platform's posted work, the task pool and zero-delay
 * timers. Subclasses vary the fixture's three constructor arguments: a smaller monitor, an unknown
 * data path or no main window.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "harness.hpp"
#include "temp_folder.hpp"
#include "web_auth/sign_in_with_web_session.hpp"
#include "web_auth/web_auth_session.hpp"

namespace ume {
namespace {

namespace fs = std::filesystem;
using shell::FrameKind;
using shell::headless::Reply;
using testing::HeadlessUme;
using testing::kSite;

constexpr const char* kSignInPage = "https://accounts.identity.test/sign-in";
// The default callback scheme in sign_in is ume-test-cb, so this URL ends a default session.
constexpr const char* kCallback = "ume-test-cb://done?code=1";

// ume with its main window and its data directory in a scratch folder.
class WebSignIn : public ::testing::Test {
 protected:
  // The last lambda answers the app's request for its data directory; with data_known false it
  // returns an error instead.
  explicit WebSignIn(shell::Monitor monitor = testing::kScreen, bool data_known = true,
                     bool main_window = true)
      : ume_({}, monitor, nullptr, main_window ? nullptr : testing::without_main_window, nullptr,
             [this, data_known] {
               if (!data_known) return util::Result<fs::path>(util::Error{"unknown path"});
               return util::Result<fs::path>(data_);
             }) {
    // The app must start cleanly before any test body runs.
    EXPECT_EQ(ume_.app->run(), 0);
  }
  ~WebSignIn() override { ume_.handle().exit(0); }

  shell::headless::HeadlessPlatform& platform() { return *ume_.platform; }

  // Asks from the main window; the answer comes once the session ends.
  int sign_in_with(const nlohmann::json& args, const std::string& webview = "main") {
    // Sent from the given webview with the product site as its origin.
    const int id = platform().send_request(webview, "sign_in_with_web_session", args, kSite);
    // Settling lets the window open before this returns; the reply itself arrives only when the
    // session ends.
    settle();
    return id;
  }
  int sign_in(const std::string& url = kSignInPage, const std::string& scheme = "ume-test-cb") {
    return sign_in_with({{"url", url}, {"callbackScheme", scheme}});
  }
  // Runs what is due now: posted work, tasks and timers of no delay.
  void settle() {
    // Three rounds, because work can pass from the platform to the pool and back to the main
    // thread, and a single round may leave what a later stage posted.
    for (int round = 0; round < 3; ++round) {
      platform().run_pending();
      ume_.tasks->run_all();
      // Advancing by zero runs timers already due without moving time.
      platform().advance_time(std::chrono::milliseconds(0));
    }
  }
  Reply reply(int id) {
    settle();
    // A missing reply becomes status 0 with "<no reply>", so any comparison fails visibly.
    return platform().reply(id).value_or(Reply{0, "<no reply>"});
  }
  // The sign-in windows made so far, in order.
  std::vector<std::string> sign_in_windows() {
    std::vector<std::string> found;
    for (const std::string& label : platform().window_labels()) {
      // Closed windows keep their labels, so this list holds every sign-in window made, in order.
      if (label.starts_with("web-auth-")) found.push_back(label);
    }
    return found;
  }
  std::string only_sign_in_window() {
    const auto windows = sign_in_windows();
    EXPECT_EQ(windows.size(), 1u);
    // Returns an empty label when there is none, so callers never index an empty list.
    return windows.empty() ? std::string() : windows.front();
  }
  bool is_open(const std::string& window) {
    const auto* record = platform().window(window);
    // A window counts as open only if it has a record that is not marked closed.
    return record != nullptr && !record->closed;
  }

  test_fixtures::TempFolder scratch_;
  fs::path data_ = scratch_ / "data/test.site.desktop";
  // Declared last: scratch_ and data_ must exist before ume_ is built, because ume_'s lambda
  // returns data_.
  HeadlessUme ume_;
};

// Answer bodies are JSON-encoded strings: 200 when resolved, 400 when rejected.
Reply resolved(const std::string& text) { return {200, nlohmann::json(text).dump()}; }
Reply rejected(const std::string& text) { return {400, nlohmann::json(text).dump()}; }

void expect_reply(const Reply& got, const Reply& expected) {
  // Prints the body on a status mismatch so the error text shows.
  EXPECT_EQ(got.status, expected.status) << got.body;
  EXPECT_EQ(got.body, expected.body);
}

TEST_F(WebSignIn, OpensAnIsolatedModalWindowOverTheMainWindowWithItsOwnData) {
  // The upper-case host and the default port 443 are normalized away in the window's URL, and the
  // padded, mixed-case callback scheme is accepted.
  const int id = sign_in("HTTPS://Accounts.Identity.TEST:443/sign-in", "  Ume-Test-CB:// ");
  const std::string window = only_sign_in_window();
  const auto& spec = platform().window(window)->spec;
  EXPECT_EQ(spec.url, "https://accounts.identity.test/sign-in");
  EXPECT_EQ(spec.config.parent, "main");
  EXPECT_TRUE(spec.config.modal);
  EXPECT_TRUE(spec.config.center);
  EXPECT_TRUE(spec.config.resizable);
  EXPECT_EQ(spec.config.width, 520);
  EXPECT_EQ(spec.config.height, 720);
  // Its own folder under the data directory keeps the sign-in's cookies apart from the main
  // window's.
  EXPECT_EQ(spec.config.data_folder, (data_ / "web-auth-session").string());
  EXPECT_TRUE(spec.config.isolated);
  EXPECT_TRUE(spec.config.shows_page_location);
  EXPECT_EQ(spec.config.cancel_label, "Cancel");
  EXPECT_TRUE(spec.page_scripts.empty()) << "no page API, no plugin's scripts";
  EXPECT_EQ(platform().reply(id), std::nullopt) << "pending while the session runs";
}

TEST_F(WebSignIn, AnyNavigationToTheCallbackSchemeAnswersWithItsUrlAndClosesTheWindow) {
  struct Way {
    const char* name;
    std::function<void(shell::headless::HeadlessPlatform&, const std::string&)> go;
  };
  // Each route to the callback must be refused inside the window and end the session with that
  // URL.
  const Way ways[] = {
      {"a navigation",
       [](auto& p, const std::string& w) {
         EXPECT_EQ(p.request_navigation(w, kCallback, FrameKind::Main),
                   shell::NavigationVerdict::Refuse);
       }},
      {"a server redirect",
       [](auto& p, const std::string& w) {
         // load_page returns false when the redirect chain reaches the callback instead of
         // finishing the load.
         EXPECT_FALSE(p.load_page(w, kSignInPage, {kCallback}));
       }},
      {"a frame's navigation",
       [](auto& p, const std::string& w) {
         EXPECT_EQ(p.request_navigation(w, kCallback, FrameKind::Sub),
                   shell::NavigationVerdict::Refuse);
       }},
      {"a new window",
       [](auto& p, const std::string& w) {
         EXPECT_EQ(p.request_new_window(w, kCallback, std::nullopt).kind,
                   shell::NewWindowVerdict::Kind::Refuse);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const int id = sign_in();
    // back() is the window just opened, because earlier sessions' windows keep their labels.
    const std::string window = sign_in_windows().back();
    way.go(platform(), window);
    // A second end before the window has gone is dropped.
    platform().request_navigation(window, "ume-test-cb://second", FrameKind::Main);
    // The reply holds the first callback URL, not the second.
    expect_reply(reply(id), resolved(kCallback));
    EXPECT_FALSE(is_open(window));
  }
  // The callback URL is never handed to the system.
  EXPECT_TRUE(platform().opened_with_system_urls().empty());
}

TEST_F(WebSignIn, OnlyTheWindowsOwnPolicyDecidesThere) {
  const int id = sign_in();
  const std::string window = only_sign_in_window();
  // The main window's policy would hand another site to the system.
  EXPECT_TRUE(platform().load_page(window, "https://elsewhere.test/consent"));
  EXPECT_TRUE(platform().load_page(window, "http://plain.test/"));
  EXPECT_TRUE(platform().opened_with_system_urls().empty());
  // No further windows and no downloads.
  EXPECT_EQ(platform().request_new_window(window, "https://elsewhere.test/help", std::nullopt).kind,
            shell::NewWindowVerdict::Kind::Refuse);
  // Downloads are refused as well.
  EXPECT_EQ(platform().request_download(window, "https://elsewhere.test/f.zip", "f.zip").kind,
            shell::DownloadVerdict::Kind::Refuse);
  EXPECT_EQ(sign_in_windows().size(), 1u);
  EXPECT_TRUE(is_open(window));
  // None of this ends the session.
  EXPECT_EQ(platform().reply(id), std::nullopt);
}

TEST_F(WebSignIn, TheWindowTakesNoCommandsEvenWithTheKey) {
  (void)sign_in();
  const std::string window = only_sign_in_window();
  // The main window's invoke key does not let the sign-in window run a command.
  const int id =
      platform().send_request(window, "update_state", nlohmann::json::object(),
                              "https://accounts.identity.test", platform().page_invoke_key("main"));
  settle();
  const Reply answer = reply(id);
  EXPECT_NE(answer.status, 200);
  EXPECT_NE(answer.body.find("takes no commands"), std::string::npos) << answer.body;
}

TEST_F(WebSignIn, EveryOtherEndIsItsOwnAnswer) {
  struct End {
    const char* name;
    std::function<void(shell::headless::HeadlessPlatform&, const std::string&)> happen;
    std::string answer;
  };
  // Closing by the user or by the page answers cancelled. A crashed web process answers code 4,
  // with a text that depends on the termination reason.
  const End ends[] = {
      {"the user closes it", [](auto& p, const std::string& w) { p.request_close(w); },
       "cancelled"},
      {"its page closes it", [](auto& p, const std::string& w) { (void)p.close_window(w); },
       "cancelled"},
      {"its web process crashes",
       [](auto& p, const std::string& w) { p.terminate_content_process(w); },
       "web_auth_failed:4:The sign-in page crashed."},
      {"its web process runs out of memory",
       [](auto& p, const std::string& w) {
         p.terminate_content_process(w, shell::TerminationReason::ExceededMemory);
       },
       "web_auth_failed:4:The sign-in page used more memory than it may."},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.name);
    const int id = sign_in();
    const std::string window = sign_in_windows().back();
    end.happen(platform(), window);
    expect_reply(reply(id), rejected(end.answer));
    EXPECT_FALSE(is_open(window));
  }
}

TEST_F(WebSignIn, TheMainWindowClosingEndsTheSession) {
  const int id = sign_in();
  const std::string window = only_sign_in_window();
  // Closing the main window closes its child and answers code 3.
  ASSERT_TRUE(platform().close_window("main").ok());
  EXPECT_FALSE(is_open(window));
  expect_reply(reply(id), rejected("web_auth_failed:3:The main window closed."));
}

TEST_F(WebSignIn, TwoSessionsInFlightEachGetTheirOwnAnswer) {
  const int first = sign_in(kSignInPage, "first");
  const int second = sign_in(kSignInPage, "second");
  const auto windows = sign_in_windows();
  ASSERT_EQ(windows.size(), 2u);
  // Each window ends on its own scheme only.
  platform().request_navigation(windows[0], "second://not-mine", FrameKind::Main);
  platform().request_navigation(windows[1], "second://done", FrameKind::Main);
  expect_reply(reply(second), resolved("second://done"));
  // The first session stays pending until its own end comes.
  EXPECT_EQ(platform().reply(first), std::nullopt);
  platform().request_close(windows[0]);
  expect_reply(reply(first), rejected("cancelled"));
}

TEST_F(WebSignIn, RefusesBadArgumentsBeforeOpeningAnything) {
  // A missing or mistyped field is named in the answer. The fourth row has both a bad URL and a
  // bad scheme and expects invalid_url, so the URL is checked first. HTTPS is refused as a
  // callback scheme.
  const std::pair<nlohmann::json, std::string> cases[] = {
      {{{"callbackScheme", "x"}}, "url"},
      {{{"url", kSignInPage}}, "callbackScheme"},
      {{{"url", 7}, {"callbackScheme", "x"}}, "url"},
      {{{"url", "/relative"}, {"callbackScheme", "1bad"}}, "web_auth_failed:invalid_url"},
      {{{"url", "ftp://x.test/"}, {"callbackScheme", "x"}},
       "web_auth_failed:unsupported_url_scheme"},
      {{{"url", kSignInPage}, {"callbackScheme", "HTTPS"}},
       "web_auth_failed:invalid_callback_scheme"},
  };
  for (const auto& [args, expected] : cases) {
    const Reply answer = reply(sign_in_with(args));
    EXPECT_EQ(answer.status, 400) << args.dump();
    EXPECT_NE(answer.body.find(expected), std::string::npos) << args.dump() << " " << answer.body;
  }
  // No case opens a window.
  EXPECT_TRUE(sign_in_windows().empty());
}

TEST_F(WebSignIn, AWindowThatCannotBeMadeAnswersCouldNotStart) {
  // Window creation is made to fail.
  platform().fail(shell::headless::Operation::CreateWindow, "no more windows");
  expect_reply(reply(sign_in()), rejected("web_auth_failed:could_not_start"));
}

TEST_F(WebSignIn, AnEventLoopThatHasEndedRefusesTheRequestAtOnce) {
  const int id = platform().send_request("main", "sign_in_with_web_session",
                                         {{"url", kSignInPage}, {"callbackScheme", "x"}}, kSite);
  platform().run_pending();  // the request reaches the task pool
  // The loop ends before the pool sees the request, so the handoff to the main thread finds it
  // stopped.
  ume_.handle().exit(0);
  // The pool runs on another thread, as it would in the app, and must answer at once instead of
  // waiting.
  std::thread pool_thread([this] { ume_.tasks->run_all(); });
  pool_thread.join();
  expect_reply(platform().reply(id).value_or(Reply{}),
               rejected("web_auth_failed:dispatch:the event loop is not running"));
}

TEST_F(WebSignIn, ARequestDroppedUnrunAnswersNoResponse) {
  const int id = platform().send_request("main", "sign_in_with_web_session",
                                         {{"url", kSignInPage}, {"callbackScheme", "x"}}, kSite);
  platform().run_pending();
  // Handed over from a pool thread: it waits on the main thread's queue...
  std::thread pool_thread([this] { ume_.tasks->run_all(); });
  pool_thread.join();
  // ...which drops it as the loop ends.
  ume_.handle().exit(0);
  // A request dropped unrun when the loop ends is still answered, with no_response, and never
  // opens a window.
  expect_reply(platform().reply(id).value_or(Reply{}), rejected("web_auth_failed:no_response"));
  EXPECT_TRUE(sign_in_windows().empty());
}

TEST_F(WebSignIn, TheMainThreadSideChecksItsThreadAndItsAddress) {
  // Calls start_web_auth_session directly and reads its answer from a WebAuthChannel.
  const auto start = [this](std::string url, bool on_main) {
    WebAuthChannel channel;
    SignInRequest request{ume_.handle(), {std::move(url), "x"}, channel.sender()};
    if (on_main) {
      start_web_auth_session(std::move(request));
    } else {
      // request is captured by reference, which holds only because the thread is joined at once.
      std::thread([&request] { start_web_auth_session(std::move(request)); }).join();
    }
    const auto answer = channel.receive();
    // An answer holding an error gives its text; anything else gives "<other>".
    return answer && !*answer ? answer->error() : std::string("<other>");
  };
  // Called off the main thread, the start is refused before its URL is even looked at.
  EXPECT_EQ(start(kSignInPage, false), "web_auth_failed:not_main_thread");
  EXPECT_EQ(start("not a url", true), "web_auth_failed:invalid_url");
  EXPECT_TRUE(sign_in_windows().empty());
}

class SmallScreenSignIn : public WebSignIn {
 protected:
  // The test expects the window, which asks for 520 by 720, to fit the 480 by 540 rectangle.
  SmallScreenSignIn() : WebSignIn({"small", {0, 0, 480, 600}, {0, 30, 480, 540}, 1}) {}
};

TEST_F(SmallScreenSignIn, TheWindowFitsTheWorkArea) {
  (void)sign_in();
  const shell::Rect& frame = platform().window(only_sign_in_window())->frame;
  EXPECT_EQ(frame.width, 480);
  EXPECT_EQ(frame.height, 540);
}

class SignInWithoutDataDirectory : public WebSignIn {
 protected:
  // The data path lookup fails.
  SignInWithoutDataDirectory() : WebSignIn(testing::kScreen, false) {}
};

// Without a folder of its own the window would share the main window's cookies.
TEST_F(SignInWithoutDataDirectory, NothingOpens) {
  // Without its own data folder the session cannot start, and no window opens.
  expect_reply(reply(sign_in()), rejected("web_auth_failed:could_not_start"));
  EXPECT_TRUE(sign_in_windows().empty());
}

class SignInWithoutMainWindow : public WebSignIn {
 protected:
  SignInWithoutMainWindow() : WebSignIn(testing::kScreen, true, false) {}
};

TEST_F(SignInWithoutMainWindow, NothingOpens) {
  ume_.open_window("print-0");
  // The request comes from another window; with no main window to parent the sign-in window to,
  // the answer is no_window.
  const int id = sign_in_with({{"url", kSignInPage}, {"callbackScheme", "x"}}, "print-0");
  expect_reply(reply(id), rejected("web_auth_failed:no_window"));
  EXPECT_TRUE(sign_in_windows().empty());
}

}  // namespace
}  // namespace ume
