/*
 * Tests build_app_context on the compiled test values: the configuration, package information,
 * default window icon and permission authority it produces, plus its single window entry and
 * plugin settings. It also checks identifier_for_site. Death tests confirm that
 * build_app_context_on_context_thread ends the process with status 101 and one standard-error line
 * when a value fails to parse or the builder thread cannot start. A spy spawner confirms the build
 * runs on a thread named "context-builder" with an 8 MiB stack.
 */
#include "config/app_context.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include "config/context_thread.hpp"
#include "config/update_target.hpp"
#include "test_values.hpp"
#include "util/os_error.hpp"

namespace ume {
namespace {

using testing::test_values;

// On a failed build this records a non-fatal failure carrying the error text, then moves the built
// context out of the result.
AppContext built_context() {
  auto context = build_app_context(test_values(), {});
  EXPECT_TRUE(context.ok()) << (context.ok() ? "" : context.error());
  return std::move(context.value());
}

TEST(AppContext, HoldsTheConfigurationAndPackageInformation) {
  const AppContext context = built_context();
  const AppConfig& config = context.config;
  EXPECT_EQ(config.product_name, "ume");
  EXPECT_EQ(config.identifier, "test.site.desktop");
  EXPECT_EQ(config.development_url.href(), "http://localhost:3000/");
  EXPECT_EQ(config.icon_paths.front(), "icons/32x32.png");
  EXPECT_EQ(config.icon_paths.size(), 5u);

  const AppPackageInfo& package = context.package_info;
  EXPECT_EQ(package.name, "ume");
  EXPECT_EQ(package.version, *util::parse_version("0.1.24"));
  EXPECT_TRUE(package.version.pre_release.empty());
  EXPECT_EQ(package.version.to_string(), config.version);
  EXPECT_EQ(package.description, "ume Desktop");
  EXPECT_EQ(package.package_name, "ume-desktop");

  EXPECT_EQ(context.default_window_icon.width, 32u);
  EXPECT_EQ(context.default_window_icon.height, 32u);
  // 4096 bytes is 32 × 32 pixels at four bytes each.
  EXPECT_EQ(context.default_window_icon.pixels.size(), 4096u);
  // The same fifteen manifests the permission-manifest tests check.
  EXPECT_EQ(context.authority.manifests.size(), 15u);
  EXPECT_EQ(context.authority.grants.allowed.size(), 125u);
}

TEST(AppContext, TheOnlyWindowIsMainOpenedHiddenByTheSetupHook) {
  const AppContext context = built_context();
  ASSERT_EQ(context.config.windows.size(), 1u);
  const WindowEntry& main = context.config.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_FALSE(main.create);
  EXPECT_FALSE(main.visible);
  EXPECT_EQ(main.title, "ume");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.min_width, 800);
  EXPECT_EQ(main.min_height, 600);
  EXPECT_FALSE(main.drag_drop_enabled);
  EXPECT_EQ(main.title_bar_style, TitleBarStyle::Overlay);
  EXPECT_TRUE(main.hidden_title);
}

TEST(AppContext, IdentifierReversesTheSiteLabels) {
  // Labels are reversed and ".desktop" appended; a single label such as "localhost" just gains the
  // suffix.
  EXPECT_EQ(identifier_for_site("site.test"), "test.site.desktop");
  EXPECT_EQ(identifier_for_site("app.example.org"), "org.example.app.desktop");
  EXPECT_EQ(identifier_for_site("localhost"), "localhost.desktop");
}

TEST(PluginSettings, CarryTheDeepLinkSchemeAndTheUpdater) {
  const PluginSettings plugins = built_context().config.plugins;
  EXPECT_EQ(plugins.size(), 2u);
  EXPECT_FALSE(plugins.contains("sql"));
  // dump() gives compact JSON, so the expected strings carry no spaces.
  EXPECT_EQ(plugins.at("deep-link").dump(), R"({"desktop":{"schemes":["ume"]}})");
  EXPECT_EQ(
      plugins.at("updater").dump(),
      R"({"endpoints":["https://site.test/api/desktop/update/{{target}}/{{arch}}/{{current_version}}",)"
      R"("https://downloads.test/downloads/updates/{{target}}-{{arch}}.json"],)"
      R"("pubkey":"cHVibGljIGtleQ==","windows":{"installMode":"passive"}})");
  EXPECT_EQ(kUpdateTarget, "linux");
}

// Start-up cannot go on without its context: one line on standard error, status 101.
struct FailingBuild {
  const char* what;
  CompiledValues values;
  // Regex matched against the child process's standard error, anchored at its start.
  const char* stderr_line;
};

// Copies the working test values and applies one change, so each failing case differs in a single
// field.
CompiledValues with(void (*change)(CompiledValues&)) {
  CompiledValues values = test_values();
  change(values);
  return values;
}

TEST(ContextThreadDeathTest, AValueThatDoesNotParseEndsStartUpWithStatus101) {
  const FailingBuild builds[] = {
      {"development URL", with([](CompiledValues& v) { v.development_url = "http://[::1"; }),
       "^the application context failed during its creation: development URL \"http://\\[::1\""},
      {"version", with([](CompiledValues& v) { v.version = "0.1"; }),
       "^the application context failed during its creation: invalid version \"0.1\""},
      {"site host", with([](CompiledValues& v) { v.site_host = "bad host["; }),
       "^the application context failed during its creation: .*bad host\\["},
  };
  for (const FailingBuild& build : builds) {
    SCOPED_TRACE(build.what);
    // EXPECT_EXIT runs the build in a child process and checks its exit code and standard error.
    EXPECT_EXIT(build_app_context_on_context_thread(build.values, {}),
                ::testing::ExitedWithCode(101), build.stderr_line);
  }
}

TEST(ContextThreadDeathTest, AThreadThatCannotStartEndsStartUpWithStatus101) {
  const ThreadSpawner refuse = [](std::string, std::function<void()>,
                                  std::optional<std::size_t>) -> util::Status {
    // Refuses every spawn with the OS text for EAGAIN, so the build body never runs.
    return util::Error{util::os_error_text(EAGAIN)};
  };
  EXPECT_EXIT(build_app_context_on_context_thread(test_values(), {}, refuse),
              ::testing::ExitedWithCode(101),
              "^unable to create thread with 8MiB stack: Resource temporarily unavailable "
              "\\(os error 11\\)\n$");
}

TEST(ContextThread, BuildsOnANamedThreadWithAnEightMebibyteStack) {
  struct Seen {
    std::optional<std::size_t> stack;  // asked for
    std::string name;                  // as the building thread finds it
  };
  // Static so the captureless spy, and the thread body it wraps, can reach it without captures.
  static Seen seen;
  const ThreadSpawner spy = [](std::string name, std::function<void()> body,
                               std::optional<std::size_t> stack) {
    seen.stack = stack;
    return shell::spawn_named_thread(
        std::move(name),
        [body = std::move(body)] {
          // Reads the name from inside the new thread; 32 bytes exceeds the 16-byte minimum
          // pthread_getname_np needs on Linux.
          char buffer[32] = {};
          pthread_getname_np(pthread_self(), buffer, sizeof buffer);
          seen.name = buffer;
          body();
        },
        stack);
  };
  const AppContext context = build_app_context_on_context_thread(test_values(), {}, spy);
  // 8 × 1024 × 1024 = 8388608 bytes.
  EXPECT_EQ(seen.stack, 8u * 1024 * 1024);
  EXPECT_EQ(seen.name, "context-builder");
  EXPECT_EQ(context.config.identifier, "test.site.desktop");
}

}  // namespace
}  // namespace ume
