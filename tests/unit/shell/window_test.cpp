// Second windows (parent, modality, data folder, closing events) and the
// application's icon, on the headless backend.
#include <gtest/gtest.h>

#include "headless_app.hpp"

namespace shell {
namespace {

using shell_test::HeadlessApp;
using shell_test::window_config;

using Kind = WindowEvent::Kind;

// Builds a modal child of "main" with an absolute data folder. Each refusal case below copies it
// and changes one field, so each refusal is caused by that one field.
WindowConfig sign_in_window() {
  WindowConfig config = window_config("sign-in");
  config.parent = "main";
  config.modal = true;
  config.data_folder = "/home/me/.local/share/app/sign-in";
  return config;
}

TEST(SecondWindow, HasItsParentModalityAndDataFolder) {
  HeadlessApp h(AppBuilder{});
  // build() returns a result that is checked with ok(). The config is then read back from what the
  // headless platform recorded for the window, not from the builder.
  ASSERT_TRUE(h.handle().window_builder(sign_in_window()).build().ok());
  const auto& config = h.platform->window("sign-in")->spec.config;
  EXPECT_EQ(config.parent, std::optional<std::string>("main"));
  EXPECT_TRUE(config.modal);
  EXPECT_EQ(config.data_folder, std::optional<std::string>("/home/me/.local/share/app/sign-in"));
}

TEST(SecondWindow, RefusesAnUnknownParentARelativeFolderAndAFolderForAPagesRequest) {
  HeadlessApp h(AppBuilder{});
  WindowConfig orphan = sign_in_window();
  // "gone" names no existing window, so the build is refused and the error names both the missing
  // parent and the child.
  orphan.parent = "gone";
  EXPECT_EQ(h.handle().window_builder(orphan).build().error(),
            "no window labelled \"gone\" to be the parent of \"sign-in\"");
  WindowConfig relative = sign_in_window();
  relative.data_folder = "sign-in";
  EXPECT_EQ(h.handle().window_builder(relative).build().error(),
            "the data folder of window \"sign-in\" is not an absolute path: \"sign-in\"");
  NavigationRequest request;
  request.webview = "main";
  // opened_for ties the window to a page's request from the "main" webview. Such a window shares
  // its opener's website data, so sign_in_window()'s data folder makes the build fail.
  EXPECT_EQ(h.handle().window_builder(sign_in_window()).opened_for(request).build().error(),
            "window \"sign-in\" opens a page's request and shares its opener's website data: it "
            "cannot have a data folder of its own");
  // After the three refused builds, the platform still lists only "main". A refused build
  // therefore leaves no window behind.
  EXPECT_EQ(h.platform->window_labels(), (std::vector<std::string>{"main"}));
}

TEST(SecondWindow, ItsOwnHooksHearItClose) {
  std::vector<std::string> heard;
  // Each call makes one hook. The hook captures `heard` by reference and `who` by value, so every
  // entry says which hook heard it.
  auto listener = [&](std::string who) {
    return [&heard, who](AppHandle&, const std::string& window, const WindowEvent& event) {
      if (event.kind == Kind::CloseRequested)
        heard.push_back(who + ": " + window + " close requested");
      if (event.kind == Kind::Destroyed) heard.push_back(who + ": " + window + " destroyed");
    };
  };
  AppBuilder builder;
  builder.hooks({.on_window_event = listener("app")});
  // The second argument gives hooks to the main window. No "main:" entry appears below, because a
  // window's own hooks hear only that window's events.
  HeadlessApp h(std::move(builder), {.on_window_event = listener("main")});
  ASSERT_TRUE(h.handle()
                  .window_builder(sign_in_window())
                  .hooks({.on_window_event = listener("sign-in")})
                  .build()
                  .ok());
  h.platform->request_close("sign-in");
  // The expected order is the close request, then destruction. For each event, the app-wide hook
  // runs before the window's own hook.
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "app: sign-in close requested", "sign-in: sign-in close requested",
                       "app: sign-in destroyed", "sign-in: sign-in destroyed"}));
  EXPECT_FALSE(h.handle().get_window("sign-in"));
  // The handle no longer finds the window, but the platform keeps its record with closed set.
  EXPECT_TRUE(h.platform->window("sign-in")->closed);

  // Closed by the application, it is destroyed without a request.
  heard.clear();
  // The label "sign-in" can be built again once the earlier window with that label has closed.
  ASSERT_TRUE(h.handle()
                  .window_builder(sign_in_window())
                  .hooks({.on_window_event = listener("sign-in")})
                  .build()
                  .ok());
  ASSERT_TRUE(h.handle().get_window("sign-in")->close().ok());
  EXPECT_EQ(heard,
            (std::vector<std::string>{"app: sign-in destroyed", "sign-in: sign-in destroyed"}));
}

Image square(int side, std::uint8_t shade) {
  // Four bytes per pixel, all set to `shade`. For example, square(2, 7) has 2 * 2 * 4 = 16 bytes,
  // each 7.
  return {side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side * side * 4), shade)};
}

TEST(AppIcon, EveryWindowGetsTheDefaultIconFromTheStart) {
  HeadlessApp h(AppBuilder{}, {}, square(2, 7));
  ASSERT_TRUE(h.platform->app_icon());
  EXPECT_EQ(h.platform->app_icon()->rgba, square(2, 7).rgba);
  // The default icon is set once when the app starts. An app built without a default makes no
  // change at all.
  EXPECT_EQ(h.platform->app_icon_changes(), 1);

  HeadlessApp without(AppBuilder{});
  EXPECT_EQ(without.platform->app_icon_changes(), 0);
}

TEST(AppIcon, ComesFromAnImageFileOrBackToTheDefault) {
  HeadlessApp h(AppBuilder{}, {}, square(2, 7));
  h.platform->add_file("/icons/blue.png", square(4, 200));
  h.platform->add_file("/icons/notes.txt");
  AppHandle app = h.handle();

  ASSERT_TRUE(app.set_app_icon("/icons/blue.png").ok());
  EXPECT_EQ(h.platform->app_icon()->width, 4);

  EXPECT_EQ(app.set_app_icon("/icons/notes.txt").error(),
            "cannot read the image \"/icons/notes.txt\": not an image");
  EXPECT_EQ(app.set_app_icon("/icons/missing.png").error(),
            "cannot read the image \"/icons/missing.png\": no such file");
  EXPECT_EQ(h.platform->app_icon()->width, 4);  // unchanged by the failures

  // std::nullopt brings back the default icon given at startup, not the last file that was set.
  ASSERT_TRUE(app.set_app_icon(std::nullopt).ok());
  EXPECT_EQ(h.platform->app_icon()->rgba, square(2, 7).rgba);
}

}  // namespace
}  // namespace shell
