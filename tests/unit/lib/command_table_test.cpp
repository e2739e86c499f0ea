/*
 * Drives the command table through a headless app's main window. Each call gives a command name,
 * the calling origin and optional arguments. The reply's status and body show whether the table
 * handled the call, the ACL refused it, or the shell answered. Each row runs on a fresh app so a
 * relaunch or stored state never carries over; further tests cover the stored update version,
 * sign-in popups and the system opener's URL filter.
 */
#include "lib/command_table.hpp"

#include <gtest/gtest.h>

#include "auto_update/update_readiness.hpp"
#include "harness.hpp"

namespace ume {
namespace {

using testing::HeadlessUme;
using testing::kSite;
using testing::kStartScreen;

// relaunches counts how often the platform replaced the process; only the restart_app row expects
// one.
struct Row {
  const char* what;
  std::string command;
  std::string origin;
  int status;
  std::string body;
  int relaunches = 0;
};

TEST(CommandTable, AnswersItsNamesExactlyAndLeavesTheRestToTheShell) {
  // "restart_app " has twelve bytes like "update_state", so only an exact name match passes. A
  // granted command with no handler gets "not found" instead of the ACL message. An origin other
  // than the two allowed is refused even for update_state.
  const Row rows[] = {
      {"update_state", "update_state", kSite, 200, "null"},
      {"from the start screen", "update_state", kStartScreen, 200, "null"},
      {"restart: the page hears nothing, the process is replaced", "restart_app", kStartScreen, 0,
       "<no reply>", 1},
      {"twelve bytes but not update_state", "restart_app ", kSite, 400,
       "\"Command restart_app  not allowed by ACL\""},
      {"capital letter", "Update_state", kSite, 400, "\"Command Update_state not allowed by ACL\""},
      {"icon status", "native_app_icon_status", kSite, 200, R"({"supported":true,"current":null})"},
      {"open_row_cache without db", "open_row_cache", kSite, 400,
       "\"invalid args `db` for command `open_row_cache`: missing required key\""},
      {"granted, never handled", "store_review_request", kStartScreen, 400,
       "\"command store_review_request not found\""},
      {"empty", "", kSite, 400, "\"Command  not allowed by ACL\""},
      {"window command not granted", "plugin:window|create", kSite, 400,
       "\"Command plugin:window|create not allowed by ACL\""},
      {"other host", "update_state", "https://evil.test", 400,
       "\"Command update_state not allowed by ACL\""},
      {"bad argument", "plugin:shell|open", kSite, 400,
       "\"invalid args `path` for command `plugin:shell|open`: missing required key\""},
  };
  for (const Row& row : rows) {
    HeadlessUme ume;
    ASSERT_EQ(ume.app->run(), 0);
    const auto reply = ume.call("main", row.command, row.origin);
    EXPECT_EQ(reply.status, row.status) << row.what;
    EXPECT_EQ(reply.body, row.body) << row.what;
    EXPECT_EQ(ume.platform->relaunches(), row.relaunches) << row.what;
  }
}

TEST(CommandTable, UpdateStateAnswersTheStoredVersion) {
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  EXPECT_EQ(ume.call("main", "update_state", kSite).body, "null");
  // The stored text holds quotes. The body carries it JSON-encoded and json() decodes it back
  // unchanged; before any store the body is null.
  ume.handle().state().get<UpdateReadiness>()->store("0.2.0 \"beta\"");
  const auto reply = ume.call("main", "update_state", kSite);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json(), "0.2.0 \"beta\"");
}

TEST(CommandTable, IsClosedToSignInPopups) {
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  shell::WindowConfig popup;
  popup.label = "popup-0";
  ASSERT_TRUE(ume.handle().window_builder(popup).build().ok());
  // A window labelled popup-0 is refused update_state, which main may call.
  const auto reply = ume.call("popup-0", "update_state", kSite);
  EXPECT_EQ(reply.body, "\"Command update_state not allowed by ACL\"");
}

TEST(Opener, OpensOnlyWebMailAndTelephoneLinks) {
  HeadlessUme ume;
  ASSERT_EQ(ume.app->run(), 0);
  for (const char* url :
       {"https://example.org/a", "mailto:a@b.test", "tel:+123", "HTTP://x.test"}) {
    EXPECT_EQ(ume.call("main", "plugin:shell|open", kSite, {{"path", url}}).status, 200) << url;
  }
  EXPECT_EQ(ume.platform->opened_with_system_urls(),
            (std::vector<std::string>{"https://example.org/a", "mailto:a@b.test", "tel:+123",
                                      "http://x.test/"}));
  for (const char* url :
       {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "nope"}) {
    const auto reply = ume.call("main", "plugin:shell|open", kSite, {{"path", url}});
    EXPECT_EQ(reply.status, 400) << url;
    EXPECT_NE(reply.body.find("cannot open"), std::string::npos) << reply.body;
  }
  EXPECT_EQ(ume.platform->opened_with_system_urls().size(), 4u);
}

}  // namespace
}  // namespace ume
