// The shell core on the headless backend: assembly, hooks, the IPC road,
// events and windows.
#include <gtest/gtest.h>

#include "shell/shell_harness.hpp"

namespace shell {
namespace {

using headless::Reply;

TEST(ShellApp, CreatesTheWindowWithTheBridgeFirstThenPluginScripts) {
  Harness h;
  h.start();
  const auto* main = h.platform->window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->spec.url, "app://localhost/index.html");
  ASSERT_EQ(main->spec.page_scripts.size(), 3u);
  EXPECT_NE(main->spec.page_scripts[0].source.find("__APP__"), std::string::npos);
  EXPECT_FALSE(main->spec.page_scripts[0].main_frame_only);
  EXPECT_EQ(main->spec.page_scripts[0].world, ScriptWorld::Bridge);
  EXPECT_EQ(main->spec.page_scripts[1].world, ScriptWorld::Page);
  EXPECT_EQ(main->spec.page_scripts[1].source, "/*first*/");
  EXPECT_EQ(main->spec.page_scripts[2].source, "/*second*/");
  EXPECT_TRUE(main->spec.page_scripts[2].main_frame_only);
  EXPECT_EQ(h.platform->page_invoke_key("main").size(), 20u);

  // Building a second window with an existing label is refused, and the error names the label.
  auto again = h.app->handle().window_builder(window_config("main")).build();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "a window labelled \"main\" already exists");
}

TEST(ShellApp, CallsTheAppPageLoadHookBeforeThePlugins) {
  Harness h;
  h.start();
  h.platform->load_page("main", "https://site.test/a");
  // Each phase calls the app's hook first, then the plugins in the order they were added, and
  // every started call comes before any finished call.
  EXPECT_EQ(h.calls,
            (std::vector<std::string>{"app started", "first started", "second started",
                                      "app finished", "first finished", "second finished"}));
  h.calls.clear();
  // A load event whose URL does not parse calls no hook at all.
  h.platform->page_load("main", "not a url", PageLoadEvent::Finished);
  EXPECT_TRUE(h.calls.empty());
}

TEST(ShellApp, AnswersEachRequestOnItsRoad) {
  Harness h;
  h.start();
  struct Row {
    const char* what;
    std::string command;
    nlohmann::json args;
    std::optional<std::string> origin;
    // An outer nullopt sends the page's own invoke key. An engaged outer holding an empty inner
    // sends the request with no key. A value sends that key.
    std::optional<std::optional<std::string>> key;
    int status;
    std::string body;
  };
  const std::optional<std::optional<std::string>> page_key;  // the bridge's key
  // Each row changes one thing from a valid call. A wrong key is answered 403 with an empty body,
  // and every other failure is 400 with a JSON string body. Plugin commands are addressed as
  // plugin:<name>|<command>, and an unknown plugin reads as not found, as does an unknown command
  // of a known plugin.
  const Row rows[] = {
      {"wrong key: nothing", "hello", nlohmann::json::object(), kOrigin,
       std::optional<std::string>("x"), 403, ""},
      {"no key", "hello", nlohmann::json::object(), kOrigin, std::optional<std::string>(), 400,
       "\"missing invoke key\""},
      {"no Origin", "hello", nlohmann::json::object(), std::nullopt, page_key, 400,
       "\"missing Origin header\""},
      {"bad Origin", "hello", nlohmann::json::object(), "nope", page_key, 400,
       "\"Origin header is not a valid URL\""},
      {"refused", "forbidden", nlohmann::json::object(), kOrigin, page_key, 400,
       "\"Command forbidden not allowed\""},
      {"app command", "hello", nlohmann::json::object(), kOrigin, page_key, 200, "\"hi\""},
      {"app command not handled", "bye", nlohmann::json::object(), kOrigin, page_key, 400,
       "\"command bye not found\""},
      {"plugin command", "plugin:second|echo", {{"x", 1}}, kOrigin, page_key, 200, R"({"x":1})"},
      {"unknown plugin", "plugin:third|echo", nlohmann::json::object(), kOrigin, page_key, 400,
       "\"command plugin:third|echo not found\""},
      {"unknown command", "plugin:first|nope", nlohmann::json::object(), kOrigin, page_key, 400,
       "\"command plugin:first|nope not found\""},
      {"arguments not an object", "hello", nlohmann::json::array({1}), kOrigin, page_key, 400,
       "\"invalid args for command hello: the arguments must be a JSON object\""},
      {"bad argument",
       "plugin:event|listen",
       {{"event", "x"}, {"handler", "one"}},
       kOrigin,
       page_key,
       400,
       "\"invalid args `handler` for command `plugin:event|listen`: expected an unsigned "
       "integer\""},
  };
  // All rows run against the one started harness, in table order.
  for (const Row& row : rows) {
    const Reply reply = h.call(row.command, row.args, row.origin, row.key);
    EXPECT_EQ(reply.status, row.status) << row.what;
    EXPECT_EQ(reply.body, row.body) << row.what;
  }
}

TEST(ShellApp, DeliversEventsToNativeListenersAndListeningPages) {
  Harness h;
  h.start();
  AppHandle app = h.app->handle();
  std::vector<std::string> native;
  app.listen("ping", [&](const Event& event) { native.push_back(event.payload); });
  int once_calls = 0;
  app.once("ping", [&](const Event&) {
    ++once_calls;
    (void)app.emit("ping", "\"inner\"");  // the one-time listener is gone already
  });

  // The page registers handler 7 for "ping" through the event plugin, the same road a page script
  // uses.
  const Reply listened = h.call("plugin:event|listen", {{"event", "ping"}, {"handler", 7}});
  ASSERT_EQ(listened.status, 200);
  // Each delivery records the document it was sent to, so this value tells the first document's
  // deliveries apart after the reload below.
  const std::string first_document = h.platform->window("main")->main_document;
  ASSERT_TRUE(app.emit("ping", R"({"n":1})").ok());
  // Page deliveries are queued on the platform, and run_pending flushes them before they are
  // counted.
  h.platform->run_pending();
  // once_calls of 1 shows the one-time listener was removed before its callback emitted again. The
  // persistent listener saw the outer payload before the inner one.
  EXPECT_EQ(once_calls, 1);
  EXPECT_EQ(native, (std::vector<std::string>{R"({"n":1})", "\"inner\""}));
  // The inner emit runs inside the outer one's native listeners, so it reaches the page first.
  EXPECT_EQ(h.platform->window("main")->deliveries,
            (std::vector<headless::Delivery>{{first_document, 7, {"ping", "\"inner\""}},
                                             {first_document, 7, {"ping", R"({"n":1})"}}}));

  // A new document starts without the old page's listeners.
  h.platform->load_page("main", "https://site.test/next");
  ASSERT_TRUE(app.emit("ping", "1").ok());
  h.platform->run_pending();
  // The new document carries no registration for handler 7, so this emit adds no delivery and the
  // count stays at 2.
  EXPECT_EQ(h.platform->window("main")->deliveries.size(), 2u);

  // Emits are refused for an event name containing a space and for a payload that is not valid
  // JSON.
  EXPECT_FALSE(app.emit("bad name", "1").ok());
  EXPECT_FALSE(app.emit("ping", "{not json").ok());
}

TEST(ShellApp, PageEmitsReachNativeListenersOnTheTaskPool) {
  Harness h;
  h.start();
  AppHandle app = h.app->handle();
  std::vector<std::string> got;
  const ListenerId id =
      app.listen("ready", [&](const Event& event) { got.push_back(event.payload); });
  // The page emits through the IPC road, and its payload array reaches the native listener
  // re-serialised as "[1,2]".
  const int request = h.platform->send_request("main", "plugin:event|emit",
                                               {{"event", "ready"}, {"payload", {1, 2}}}, kOrigin);
  h.platform->run_pending();
  // Running the platform alone does not call the native listener: the emit waits as one task on
  // the pool until run_all.
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(h.tasks->pending(), 1u);
  h.tasks->run_all();
  EXPECT_EQ(got, (std::vector<std::string>{"[1,2]"}));
  EXPECT_EQ(h.platform->reply(request)->status, 200);

  // A page cannot remove a native listener by its number.
  EXPECT_EQ(h.call("plugin:event|unlisten", {{"event", "ready"}, {"eventId", id}}).status, 200);
  h.call("plugin:event|emit", {{"event", "ready"}});
  // A second payload means the native listener was still registered for this emit.
  EXPECT_EQ(got.size(), 2u);
}

// Window commands carry no window label and act on the window that sent the request, here "main".
TEST(ShellApp, PagesControlOnlyTheirOwnWindow) {
  Harness h;
  h.start();
  EXPECT_EQ(h.call("plugin:window|minimize").status, 200);
  EXPECT_EQ(h.call("plugin:window|set_fullscreen", {{"value", true}}).status, 200);
  EXPECT_EQ(h.call("plugin:window|start_dragging").status, 200);
  const auto* main = h.platform->window("main");
  EXPECT_TRUE(main->minimized);
  EXPECT_TRUE(main->fullscreen);
  EXPECT_EQ(main->drags, 1);
  // A missing required argument is reported with both the key and the command in the error body.
  EXPECT_EQ(
      h.call("plugin:window|set_fullscreen").body,
      "\"invalid args `value` for command `plugin:window|set_fullscreen`: missing required key\"");
  EXPECT_EQ(h.call("plugin:window|close").status, 200);
  EXPECT_TRUE(h.platform->window("main")->closed);
  // The platform keeps the closed window's record, while the shell's handle no longer finds the
  // window.
  EXPECT_FALSE(h.app->handle().get_window("main"));
}

TEST(ShellApp, ServesEmbeddedFilesDecompressed) {
  Harness h;
  h.start();
  // A '<' in the body shows the asset comes back as decompressed HTML text, with the MIME type
  // taken from its path.
  const auto index = h.platform->asset("/index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->mime_type, "text/html");
  EXPECT_NE(index->body.find('<'), std::string::npos);
  EXPECT_FALSE(h.platform->asset("/missing.html"));
}

TEST(ShellApp, RefusesABadAssembly) {
  Harness h;
  // A name reserved by the shell, such as "window", and a malformed name fail when the plugin
  // itself is built.
  EXPECT_EQ(PluginBuilder("window").build().error(),
            "plugin name \"window\" is reserved by the shell");
  EXPECT_FALSE(PluginBuilder("Bad Name").build().ok());
  AppBuilder twice;
  twice.plugin(PluginBuilder("same").build().value()).plugin(PluginBuilder("same").build().value());
  // Two plugins with the same name are accepted by the builder and refused only when the app is
  // built.
  EXPECT_EQ(h.build(std::move(twice)).error(), "plugin \"same\" was added twice");
  AppBuilder failing_setup;
  failing_setup.plugin(PluginBuilder("broken")
                           .setup([](AppHandle&, const nlohmann::json&) -> util::Status {
                             return util::Error{"no settings"};
                           })
                           .build()
                           .value());
  // A plugin setup error comes back prefixed with the plugin's name, and it fails the build.
  EXPECT_EQ(h.build(std::move(failing_setup)).error(), "plugin \"broken\": no settings");
}

TEST(ShellApp, AFailingSetupHookEndsTheLoopWithStatus101) {
  Harness h;
  AppBuilder builder;
  builder.setup([](AppHandle&) -> util::Status { return util::Error{"no window"}; });
  // Building succeeds although the app's setup hook fails. That hook only runs inside run(), which
  // prints the error to stderr and returns 101.
  App app = h.build(std::move(builder)).value();
  testing::internal::CaptureStderr();
  EXPECT_EQ(app.run(), 101);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to setup app: no window\n");
}

}  // namespace
}  // namespace shell
