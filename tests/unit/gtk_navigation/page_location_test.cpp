/*
 * Checks the location text for a page: the host, lowercased and without port, path or query, or
 * "about:blank" as it is; and a connection line chosen by the secure flag or, after a failure,
 * built from the given reason.
 */
#include "shell/gtk/page_location.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

TEST(PageLocation, ShowsTheHostAndTheConnection) {
  EXPECT_EQ(page_location_text("https://Accounts.Example.com:8443/sign-in?x=1", true),
            (PageLocationText{"accounts.example.com", "Secure connection"}));
  EXPECT_EQ(page_location_text("http://example.com/", false),
            (PageLocationText{"example.com", "Not secure"}));
  EXPECT_EQ(page_location_text("about:blank", false),
            (PageLocationText{"about:blank", "Not secure"}));
  EXPECT_EQ(
      failed_page_location_text("https://bad.example/", "its certificate is not trusted"),
      (PageLocationText{"bad.example", "Could not load the page: its certificate is not trusted"}));
}

}  // namespace
}  // namespace shell::gtk
