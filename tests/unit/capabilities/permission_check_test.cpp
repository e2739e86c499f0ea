/*
 * Runs check_command_permission against grant tables built for site.test, with each calling page
 * classified by classify_call_origin against kLocal. Each parameterised case gives a page URL,
 * window, key and build kind. It expects either the exact grants that let the call in, rendered as
 * pattern texts, or a refusal reading Command <key> not allowed by ACL. Two further tests edit a
 * built table: one adds a denied grant, the other clears has_app_manifest.
 */
#include "capabilities/permission_check.hpp"

#include <gtest/gtest.h>

namespace ume {
namespace {

const LocalPages kLocal{"asset", "localhost", {"bundle"}};

struct Case {
  const char* page;
  const char* window;
  const char* key;
  bool development;
  // The pattern texts of the grants that let the call in ("Local" for local
  // grants); empty: refused.
  std::vector<std::string> grants;
  // The webview's label; the popup cases show that only the window label is matched against the
  // window globs.
  const char* webview = "main";
};

// Expected grant lists, written the way the parameterised test renders each grant's origin.
const std::vector<std::string> kRefused;
const std::vector<std::string> kLocalGrant = {"Local"};
const std::vector<std::string> kSite = {"https://site.test"};
const std::vector<std::string> kSubdomains = {"https://*.site.test"};
const std::vector<std::string> kDevServer = {"http://localhost:3000"};

// Each case builds its own table, and development decides whether the dev-server grant exists.
const Case kCases[] = {
    // Local pages: the asset origin on any port, and the shell's content schemes.
    {"asset://localhost/index.html", "main", "restart_app", false, kLocalGrant},
    {"asset://localhost:8080/index.html", "main", "restart_app", false, kLocalGrant},
    {"bundle://anything/x", "main", "update_state", false, kLocalGrant},
    {"asset://localhost/index.html", "main", "plugin:event|emit", false, {"Local", "Local"}},
    {"asset://localhost/index.html", "main", "plugin:window|start_dragging", false, kLocalGrant},
    {"asset://localhost/index.html", "main", "store_review_request", false, kLocalGrant},
    {"asset://localhost/index.html", "popup-3", "restart_app", false, kRefused},
    {"asset://elsewhere/index.html", "main", "restart_app", false, kRefused},
    // An application command the table lacks is refused even to local pages.
    {"asset://localhost/index.html", "main", "set_title", false, kRefused},
    // The product site: exact host on the default port, any path.
    {"https://site.test/", "main", "update_state", false, kSite},
    {"https://site.test:443/a/b?q#f", "main", "update_state", false, kSite},
    {"https://SITE.test/", "main", "update_state", false, kSite},
    {"https://site.test:8443/", "main", "update_state", false, kRefused},
    {"http://site.test/", "main", "update_state", false, kRefused},
    {"https://user:pw@site.test/", "main", "update_state", false, kSite},
    // Its subdomains at any depth, never a look-alike.
    {"https://app.site.test/", "main", "update_state", false, kSubdomains},
    {"https://a.b.site.test/", "main", "open_row_cache", false, kSubdomains},
    {"https://evilsite.test/", "main", "update_state", false, kRefused},
    {"https://site.test.evil/", "main", "update_state", false, kRefused},
    {"https://identity.example/", "main", "update_state", false, kRefused},
    // Windows: "main" and "print-*" only.
    {"https://site.test/", "print-7", "update_state", false, kSite},
    {"https://site.test/", "print-", "update_state", false, kSite},
    {"https://site.test/", "Main", "update_state", false, kRefused},
    // A webview labelled "main" inside a popup is judged by the window.
    {"https://site.test/", "popup-0", "update_state", false, kRefused, "main"},
    {"https://site.test/", "main", "update_state", false, kSite, "popup-0"},
    // The development server, by name and port, in development builds only.
    {"http://localhost:3000/", "main", "update_state", true, kDevServer},
    {"http://localhost:3000/", "main", "update_state", false, kRefused},
    {"http://127.0.0.1:3000/", "main", "update_state", true, kRefused},
    {"http://localhost:3001/", "main", "update_state", true, kRefused},
    {"https://localhost:3000/", "main", "update_state", true, kRefused},
    // Plugin and application keys; unknown and near-miss keys.
    {"https://site.test/", "main", "plugin:sql|select", false, kSite},
    {"https://site.test/",
     "main",
     "plugin:event|listen",
     true,
     {"https://site.test", "https://site.test"}},
    {"https://site.test/", "main", "plugin:window|create", false, kRefused},
    {"https://site.test/", "main", "plugin:updater|check", false, kRefused},
    {"https://site.test/", "main", "plugin:shell|execute", false, kRefused},
    {"https://site.test/", "main", "Update_state", false, kRefused},
    {"https://site.test/", "main", "update_state ", false, kRefused},
    {"https://site.test/", "main", "plugin:window|close|x", false, kRefused},
    {"https://site.test/", "main", "plugin:Window|close", false, kRefused},
    {"https://site.test/", "main", "", false, kRefused},
};

// Lets gtest describe a failing case by key, page and window rather than by raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.key << " from " << c.page << " in " << c.window
      << (c.development ? " (development)" : "");
}

class PermissionCheck : public ::testing::TestWithParam<Case> {};

// A refused case must give exactly Command <key> not allowed by ACL, whatever the reason. An
// allowed case must return the matching grants in table order. For example, plugin:event|listen
// from the site in development matches the site pattern in both rounds of its doubled list.
TEST_P(PermissionCheck, PassesWithTheMatchingGrantsOrRefusesWithTheExactText) {
  const Case& c = GetParam();
  const auto table = build_grant_table({"site.test", c.development});
  ASSERT_TRUE(table.ok()) << table.error();
  const auto page = util::parse_url(c.page);
  ASSERT_TRUE(page.ok()) << c.page;
  // The URL is classified once, so the check compares grants against a PageOrigin rather than the
  // raw URL.
  const PageOrigin origin = classify_call_origin(*page, kLocal);

  const auto result = check_command_permission(*table, c.key, {c.window, c.webview, origin});
  if (c.grants.empty()) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Command " + std::string(c.key) + " not allowed by ACL");
    return;
  }
  ASSERT_TRUE(result.ok()) << result.error();
  std::vector<std::string> texts;
  for (const CommandGrant& grant : *result) {
    texts.push_back(grant.origin.is_local() ? "Local" : grant.origin.remote_pattern->text());
  }
  EXPECT_EQ(texts, c.grants);
}

// Creates one instance of the parameterised test per entry of kCases.
INSTANTIATE_TEST_SUITE_P(Cases, PermissionCheck, ::testing::ValuesIn(kCases));

// A copy of restart_app's first allowed grant goes into denied. Local pages are then refused,
// while the site, which the denied grant does not match, still passes, and other keys are
// unaffected.
TEST(PermissionCheck, ADeniedGrantWinsForTheOriginItMeets) {
  auto table = build_grant_table({"site.test", false});
  ASSERT_TRUE(table.ok());
  // front() is the Local grant because every list starts with Local.
  table->denied["restart_app"].push_back(table->allowed.at("restart_app").front());  // Local
  const PageOrigin local = classify_call_origin(*util::parse_url("asset://localhost/"), kLocal);
  const PageOrigin site = classify_call_origin(*util::parse_url("https://site.test/"), kLocal);

  EXPECT_FALSE(check_command_permission(*table, "restart_app", {"main", "main", local}).ok());
  EXPECT_TRUE(check_command_permission(*table, "restart_app", {"main", "main", site}).ok());
  EXPECT_TRUE(check_command_permission(*table, "update_state", {"main", "main", local}).ok());
}

// With has_app_manifest cleared, a local page may call an application command the table lacks,
// from any window, and gets an empty grant list. Plugin commands and remote pages still need
// grants.
TEST(PermissionCheck, WithoutAnOwnManifestLocalPagesCallApplicationCommandsFreely) {
  auto table = build_grant_table({"site.test", false});
  ASSERT_TRUE(table.ok());
  table->has_app_manifest = false;
  const PageOrigin local = classify_call_origin(*util::parse_url("asset://localhost/"), kLocal);
  const PageOrigin site = classify_call_origin(*util::parse_url("https://site.test/"), kLocal);

  const auto free_call = check_command_permission(*table, "set_title", {"popup-1", "x", local});
  ASSERT_TRUE(free_call.ok());
  EXPECT_TRUE(free_call->empty());
  EXPECT_FALSE(
      check_command_permission(*table, "plugin:window|create", {"main", "main", local}).ok());
  EXPECT_FALSE(check_command_permission(*table, "set_title", {"main", "main", site}).ok());
}

}  // namespace
}  // namespace ume
