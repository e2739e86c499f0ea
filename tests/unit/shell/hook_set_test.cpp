// The hook sets on the headless backend: who hears what in which order, how
// verdicts combine, and what the requests carry (frames, redirects, new-window
// features, responses, failed loads, downloads, terminations).
#include <gtest/gtest.h>

#include "headless_app.hpp"

namespace shell {
namespace {

using shell_test::HeadlessApp;
using shell_test::window_config;

// A hook set that writes "<name> <what>" for every navigation and page load
// and answers navigations with `verdict`.
WebviewHooks recording(std::vector<std::string>& log, std::string name,
                       NavigationVerdict verdict = NavigationVerdict::Allow) {
  WebviewHooks hooks;
  // The lambdas capture `log` by reference, so the vector must outlive the app holding these
  // hooks; `name` and `verdict` are copied.
  hooks.on_navigation = [&log, name, verdict](AppHandle&, const NavigationRequest& request) {
    log.push_back(name + " navigation " + request.url.href());
    return verdict;
  };
  hooks.on_page_load = [&log, name](AppHandle&, const PageLoad& load) {
    // Indexed by the event's integer value, so this table relies on started, finished and failed
    // being the enum's values 0, 1 and 2 in that order.
    const char* events[] = {"started", "finished", "failed"};
    log.push_back(name + " " + events[static_cast<int>(load.event)] + " " + load.url.href() +
                  (load.error.empty() ? "" : " (" + load.error + ")"));
  };
  return hooks;
}

// Two app-level sets and two plugins, all recording under their own names; only plugin-a answers
// with `plugin_verdict`, so a refusal from it shows which later hooks are skipped.
AppBuilder builder_with(std::vector<std::string>& log, NavigationVerdict plugin_verdict) {
  AppBuilder builder;
  // The order of these calls is the order the tests expect the sets to be asked.
  builder.hooks(recording(log, "app-1")).hooks(recording(log, "app-2"));
  builder.plugin(
      PluginBuilder("plugin-a").hooks(recording(log, "plugin-a", plugin_verdict)).build().value());
  builder.plugin(PluginBuilder("plugin-b").hooks(recording(log, "plugin-b")).build().value());
  return builder;
}

// Each event goes through all five sets before the next event starts: the app sets in the order
// added, then the plugins in the order added, then the window's own.
TEST(HookSet, AppSetsThenPluginsThenTheWindowsOwnInOrder) {
  std::vector<std::string> log;
  HeadlessApp h(builder_with(log, NavigationVerdict::Allow), recording(log, "window"));
  ASSERT_TRUE(h.platform->load_page("main", "https://site.test/a"));
  const std::vector<std::string> expected = {
      "app-1 navigation https://site.test/a",    "app-2 navigation https://site.test/a",
      "plugin-a navigation https://site.test/a", "plugin-b navigation https://site.test/a",
      "window navigation https://site.test/a",   "app-1 started https://site.test/a",
      "app-2 started https://site.test/a",       "plugin-a started https://site.test/a",
      "plugin-b started https://site.test/a",    "window started https://site.test/a",
      "app-1 finished https://site.test/a",      "app-2 finished https://site.test/a",
      "plugin-a finished https://site.test/a",   "plugin-b finished https://site.test/a",
      "window finished https://site.test/a"};
  EXPECT_EQ(log, expected);
}

TEST(HookSet, TheFirstRefusalWinsAndTheHooksAfterItAreNotAsked) {
  std::vector<std::string> log;
  HeadlessApp h(builder_with(log, NavigationVerdict::Refuse), recording(log, "window"));
  // A refusal makes load_page false and stops the round at plugin-a: plugin-b and the window never
  // hear it, and no page-load event follows.
  EXPECT_FALSE(h.platform->load_page("main", "https://site.test/a"));
  EXPECT_EQ(log, (std::vector<std::string>{"app-1 navigation https://site.test/a",
                                           "app-2 navigation https://site.test/a",
                                           "plugin-a navigation https://site.test/a"}));
  // A subframe navigation gets the same refusal; its log lines are not checked here.
  EXPECT_EQ(h.platform->request_navigation("main", "https://site.test/f", FrameKind::Sub),
            NavigationVerdict::Refuse);
}

TEST(HookSet, AWindowsOwnHooksHearOnlyItsOwnWebview) {
  std::vector<std::string> log;
  // The main window's own set records as "main"; loading in "second" must add no "main" line.
  HeadlessApp h(AppBuilder{}, recording(log, "main"));
  ASSERT_TRUE(h.handle()
                  .window_builder(window_config("second"))
                  .hooks(recording(log, "second"))
                  .build()
                  .ok());
  // The result is not checked; only who heard the load matters here.
  h.platform->load_page("second", "https://site.test/b");
  EXPECT_EQ(log, (std::vector<std::string>{"second navigation https://site.test/b",
                                           "second started https://site.test/b",
                                           "second finished https://site.test/b"}));
}

TEST(HookSet, RequestsCarryTheFrameAndTheRedirects) {
  std::vector<NavigationRequest> seen;
  AppBuilder builder;
  builder.hooks({.on_navigation = [&](AppHandle&, const NavigationRequest& request) {
    seen.push_back(request);
    return NavigationVerdict::Allow;
  }});
  HeadlessApp h(std::move(builder));
  // The third argument lists redirect targets: the hook is asked once for the first URL, then
  // again with is_redirect set for each redirect, and the window ends on the last one.
  ASSERT_TRUE(h.platform->load_page("main", "https://site.test/go", {"https://site.test/landed"}));
  EXPECT_EQ(h.platform->request_navigation("main", "https://frame.test/", FrameKind::Sub),
            NavigationVerdict::Allow);
  // An unparsable URL is refused without reaching the hook, which is why `seen` holds three
  // requests after four calls.
  EXPECT_EQ(h.platform->request_navigation("main", "not a url", FrameKind::Main),
            NavigationVerdict::Refuse);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].url.href(), "https://site.test/go");
  EXPECT_EQ(seen[0].frame, FrameKind::Main);
  EXPECT_FALSE(seen[0].is_redirect);
  EXPECT_EQ(seen[1].url.href(), "https://site.test/landed");
  EXPECT_TRUE(seen[1].is_redirect);
  EXPECT_EQ(seen[2].frame, FrameKind::Sub);
  // A plain subframe navigation carries no new-window features.
  EXPECT_FALSE(seen[2].new_window);
  EXPECT_EQ(h.platform->window("main")->url, "https://site.test/landed");
}

TEST(HookSet, ResponsesAreOfferedAndARefusalOrDownloadEndsTheLoad) {
  std::vector<std::string> log;
  std::optional<ResponseRequest> offered;
  ResponseVerdict answer = ResponseVerdict::Allow;
  AppBuilder builder;
  WebviewHooks hooks = recording(log, "app");
  hooks.on_response = [&](AppHandle&, const ResponseRequest& response) {
    offered = response;
    return answer;
  };
  builder.hooks(std::move(hooks));
  HeadlessApp h(std::move(builder));
  // Both Refuse and Download end the load after the navigation hook: load_page is false, and no
  // started, finished or failed event is logged.
  for (const ResponseVerdict verdict : {ResponseVerdict::Refuse, ResponseVerdict::Download}) {
    answer = verdict;
    log.clear();
    EXPECT_FALSE(h.platform->load_page("main", "https://site.test/file"));
    EXPECT_EQ(log, (std::vector<std::string>{"app navigation https://site.test/file"}));
  }
  // `offered` holds the request from the last round; the headless backend reports every page as a
  // 200 text/html response that can be shown.
  ASSERT_TRUE(offered);
  EXPECT_EQ(offered->webview, "main");
  EXPECT_EQ(offered->url.href(), "https://site.test/file");
  EXPECT_EQ(offered->mime_type, "text/html");
  EXPECT_EQ(offered->status, 200);
  EXPECT_TRUE(offered->can_show);
}

TEST(HookSet, AFailedLoadIsReportedAsFailedAndNeverAsFinished) {
  std::vector<std::string> log;
  AppBuilder builder;
  builder.hooks(recording(log, "app"));
  HeadlessApp h(std::move(builder));
  // The navigation was allowed, so fail_load succeeds; the log then shows failed directly, with no
  // started or finished event.
  ASSERT_TRUE(h.platform->fail_load("main", "https://down.test/", "Could not connect"));
  EXPECT_EQ(log, (std::vector<std::string>{"app navigation https://down.test/",
                                           "app failed https://down.test/ (Could not connect)"}));
}

// A new-window hook that opens its own window for every request, as a
// sign-in or print window would be made.
NewWindowHook opening_windows(std::vector<NavigationRequest>& seen) {
  // Labels count up with `seen`, so the first request opens "popup-1" and the second "popup-2".
  // opened_for ties the window to the request, which the "other" case below shows to be needed for
  // it to take the page. A failed build refuses instead of naming a window that does not exist.
  return [&seen](AppHandle& app, const NavigationRequest& request) {
    seen.push_back(request);
    const std::string label = "popup-" + std::to_string(seen.size());
    auto built = app.window_builder(window_config(label)).opened_for(request).build();
    return built ? NewWindowVerdict::open(label) : NewWindowVerdict::refuse();
  };
}

TEST(HookSet, ANewWindowGetsTheRequestedFeaturesAndThePage) {
  std::vector<NavigationRequest> seen;
  HeadlessApp h(AppBuilder{}, {.on_new_window = opening_windows(seen)});
  // Size 420×360 at position (50, 60); the popup's frame is written position first, as Rect{50,
  // 60, 420, 360}.
  const WindowFeatures features{Size{420, 360}, Position{50, 60}};
  const NewWindowVerdict verdict =
      h.platform->request_new_window("main", "https://idp.test/sign-in", features);
  ASSERT_EQ(verdict.kind, NewWindowVerdict::Kind::Open);
  EXPECT_EQ(verdict.window_label, "popup-1");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].webview, "main");
  EXPECT_EQ(seen[0].new_window, features);
  const auto* popup = h.platform->window("popup-1");
  ASSERT_NE(popup, nullptr);
  // The popup records the webview that asked for it.
  EXPECT_EQ(popup->spec.related_webview, std::optional<std::string>("main"));
  EXPECT_EQ(popup->frame, (Rect{50, 60, 420, 360}));
  EXPECT_EQ(popup->url, "https://idp.test/sign-in");

  // A link with target=_blank asks for a window without features.
  ASSERT_EQ(h.platform->request_new_window("main", "https://site.test/x", std::nullopt).kind,
            NewWindowVerdict::Kind::Open);
  // Without features the request carries default WindowFeatures, and the window gets the default
  // frame of 800×600 at the origin.
  EXPECT_EQ(seen[1].new_window, WindowFeatures{});
  EXPECT_EQ(seen[1].type, NavigationType::Link);
  EXPECT_EQ(h.platform->window("popup-2")->frame, (Rect{0, 0, 800, 600}));
}

TEST(HookSet, NoWindowOpensUnlessAHookMadeOneForTheRequest) {
  // With no new-window hook at all, the verdict is Allow and no window is made: only "main"
  // exists.
  HeadlessApp nobody(AppBuilder{});
  EXPECT_EQ(
      nobody.platform->request_new_window("main", "https://site.test/", WindowFeatures{}).kind,
      NewWindowVerdict::Kind::Allow);
  EXPECT_EQ(nobody.platform->window_labels(), (std::vector<std::string>{"main"}));

  // A refusal before it keeps the window-making hook from being asked.
  std::vector<NavigationRequest> seen;
  AppBuilder refusing;
  // App-level sets are asked before the window's own, so this refusal stops the round before
  // opening_windows runs.
  refusing.hooks({.on_new_window = [](AppHandle&, const NavigationRequest&) {
    return NewWindowVerdict::refuse();
  }});
  HeadlessApp refused(std::move(refusing), {.on_new_window = opening_windows(seen)});
  EXPECT_EQ(
      refused.platform->request_new_window("main", "https://site.test/", WindowFeatures{}).kind,
      NewWindowVerdict::Kind::Refuse);
  EXPECT_TRUE(seen.empty());

  // A window built without the request cannot take its page.
  HeadlessApp unrelated(AppBuilder{},
                        {.on_new_window = [](AppHandle& app, const NavigationRequest&) {
                          (void)app.window_builder(window_config("other")).build();
                          // Naming a window built without opened_for is not enough: the request is
                          // refused.
                          return NewWindowVerdict::open("other");
                        }});
  EXPECT_EQ(
      unrelated.platform->request_new_window("main", "https://site.test/", WindowFeatures{}).kind,
      NewWindowVerdict::Kind::Refuse);
}

TEST(HookSet, DownloadsGoWhereTheVerdictSaysAndNeverOntoAnExistingFile) {
  // Captured by reference, so changing `answer` between requests changes what the hook returns.
  DownloadVerdict answer = DownloadVerdict::allow();
  std::optional<DownloadRequest> asked;
  HeadlessApp h(AppBuilder{}, {.on_download = [&](AppHandle&, const DownloadRequest& download) {
                  asked = download;
                  return answer;
                }});
  // These files exist before any download, so destinations that collide with them must be renamed.
  h.platform->add_file("/downloads/report.pdf");
  h.platform->add_file("/home/me/keep.pdf");
  h.platform->request_download("main", "https://site.test/r", "report.pdf");
  ASSERT_TRUE(asked);
  // Allow with no path puts the file under /downloads with its suggested name; report.pdf exists,
  // so " (1)" goes before the extension.
  EXPECT_EQ(asked->destination, "/downloads/report (1).pdf");
  // An explicit destination gets the same renaming when the file exists, as downloads[1] shows.
  answer = DownloadVerdict::save_to("/home/me/keep.pdf");
  h.platform->request_download("main", "https://site.test/k", "x.pdf");
  answer = DownloadVerdict::refuse();
  h.platform->request_download("main", "https://site.test/no", "no.pdf");
  // A relative destination cancels the download with a message on stderr, and no path is recorded.
  answer = DownloadVerdict::save_to("relative/path.pdf");
  testing::internal::CaptureStderr();
  h.platform->request_download("main", "https://site.test/rel", "rel.pdf");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "download of https://site.test/rel cancelled: its destination \"relative/path.pdf\" is "
            "not an absolute path\n");

  const auto& downloads = h.platform->downloads();
  // Every request is recorded, refused and cancelled ones included; only those have no
  // destination.
  ASSERT_EQ(downloads.size(), 4u);
  EXPECT_EQ(downloads[0].destination, std::optional<std::string>("/downloads/report (1).pdf"));
  EXPECT_EQ(downloads[1].destination, std::optional<std::string>("/home/me/keep (1).pdf"));
  EXPECT_FALSE(downloads[2].destination);
  EXPECT_FALSE(downloads[3].destination);
}

TEST(HookSet, TerminationsCarryTheirReasonAndWithoutHooksTheWebviewReloads) {
  HeadlessApp plain(AppBuilder{});
  // With no termination hook, the backend reloads the webview once.
  plain.platform->terminate_content_process("main", TerminationReason::ExceededMemory);
  EXPECT_EQ(plain.platform->window("main")->reloads, 1);

  std::vector<Termination> seen;
  AppBuilder builder;
  builder.hooks({.on_content_process_terminated = [&](AppHandle&, const Termination& termination) {
    seen.push_back(termination);
  }});
  HeadlessApp hooked(std::move(builder));
  hooked.platform->terminate_content_process("main", TerminationReason::TerminatedByApi);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].webview, "main");
  EXPECT_EQ(seen[0].reason, TerminationReason::TerminatedByApi);
  // A termination hook takes the place of the reload, so there are no reloads.
  EXPECT_EQ(hooked.platform->window("main")->reloads, 0);
}

}  // namespace
}  // namespace shell
