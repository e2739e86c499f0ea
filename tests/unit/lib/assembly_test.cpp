/*
 * Checks the app that assemble_app puts together: its plugins in their fixed order, the state
 * types the builder manages, and the hooks and page scripts each part brings. A second test runs a
 * headless app and checks that the main window carries the capability script. It also checks the
 * script is evaluated for loads that bring a document but not for failed or abandoned ones.
 */
#include <gtest/gtest.h>

#include "auto_update/update_readiness.hpp"
#include "auto_update/updater_environment.hpp"
#include "harness.hpp"
#include "lib/native_caps.hpp"
#include "load_watchdog/site_load_state.hpp"
#include "row_cache/open_row_cache.hpp"
#include "shell/app_parts.hpp"

namespace ume {
namespace {

using testing::HeadlessUme;

TEST(Assembly, AddsThePluginsStateAndHooksInOrder) {
  // The paths point nowhere; this test only inspects the builder's parts and never runs the app.
  const shell::AppBuilder builder =
      assemble_app({}, NavigationSettings::from(testing::test_values()),
                   updater_environment(testing::test_values(), "/nonexistent/bin/ume"),
                   [] { return util::Result<std::filesystem::path>("/nonexistent"); });
  const shell::AppParts& parts = builder.parts();
  std::vector<std::string> names;
  for (const shell::Plugin& plugin : parts.plugins) names.push_back(plugin.name);
  EXPECT_EQ(names, (std::vector<std::string>{"shell", "sql", "external-navigation", "deep-link",
                                             "updater", "native-caps"}));
  EXPECT_TRUE(builder.manages<UpdateReadiness>());
  EXPECT_TRUE(builder.manages<SiteLoadState>());
  EXPECT_TRUE(builder.manages<AppDataDirectory>());
  // Index 2 is "external-navigation" by the order checked above, so reordering the plugins moves
  // this.
  const shell::WebviewHooks& navigation = parts.plugins[2].hooks;
  EXPECT_TRUE(navigation.on_navigation && navigation.on_page_load);
  const shell::Plugin& native_caps = parts.plugins.back();
  ASSERT_EQ(native_caps.page_scripts.size(), 1u);
  EXPECT_EQ(native_caps.page_scripts[0].source, kNativeCapsScript);
  EXPECT_TRUE(native_caps.page_scripts[0].main_frame_only);
  EXPECT_TRUE(parts.command_handler && parts.setup);
  // Exactly one app-level hook set, with all three callbacks present.
  ASSERT_EQ(parts.hooks.size(), 1u);
  EXPECT_TRUE(parts.hooks[0].on_page_load && parts.hooks[0].on_content_process_terminated &&
              parts.hooks[0].on_window_event);
}

TEST(Assembly, EveryMainFramePageGetsTheCapabilityListAtDocumentStartAndEachLoad) {
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  const auto* main = ume.platform->window("main");
  ASSERT_NE(main, nullptr);
  // Bridge, link-click script, capability list: plugin order, main frame where marked.
  ASSERT_EQ(main->spec.page_scripts.size(), 3u);
  EXPECT_TRUE(main->spec.page_scripts[1].main_frame_only);
  EXPECT_EQ(main->spec.page_scripts[2].source, kNativeCapsScript);

  ume.platform->load_page("main", "https://site.test/home");
  // Loads that bring no document bring no list.
  ume.platform->page_load("main", "https://site.test/gone", shell::PageLoadEvent::Failed, "gone");
  ume.platform->page_load("main", "https://site.test/file", shell::PageLoadEvent::Abandoned);
  // The Failed and Abandoned loads added nothing, so there are still two copies of the script.
  EXPECT_EQ(ume.platform->window("main")->evaluated,
            (std::vector<std::string>(2, std::string(kNativeCapsScript))));
}

}  // namespace
}  // namespace ume
