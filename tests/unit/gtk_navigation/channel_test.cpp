// Both ends of the navigation channel: the UI process's listener on this
// thread's main loop, the web process's asker on another thread, as it
// blocks its own.

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "shell/gtk/extension/channel_socket.hpp"
#include "shell/gtk/extension/navigation_asker.hpp"
#include "shell/gtk/navigation_listener.hpp"

namespace shell::gtk {
namespace {

using namespace std::chrono_literals;

// The secret the fixture's listener starts with and asker() sends by default; an asker holding any
// other string is refused without the handler running.
constexpr const char* kSecret = "the-secret";

// The pid and a counter bumped before use (so the first name ends in "-1") give each fixture a
// name that no earlier test, and no other running copy of this binary, holds.
std::string fresh_name() {
  static int count = 0;
  return "shell-navigation-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

// Only page_id, url and frame_certain are set; the secret stays unset because the asker fills it
// in, as the first test's expected value shows.
NavigationQuery query_for(const std::string& url) {
  NavigationQuery query;
  query.page_id = 3;
  query.url = url;
  query.frame_certain = true;
  return query;
}

// Runs the main loop until the asker on its own thread has its answer.
bool ask(NavigationAsker& asker, const NavigationQuery& query) {
  // allowed() blocks its caller until an answer comes, and the listener answers only from this
  // thread's default main context. So the asker runs on another thread while this one dispatches;
  // otherwise the two would wait on each other until the asker's timeout.
  auto answer = std::async(std::launch::async, [&] { return asker.allowed(query); });
  // wait_for(0s) checks the future without blocking, and g_main_context_iteration with FALSE
  // dispatches what is ready and returns at once, so the loop spins until the answer lands.
  while (answer.wait_for(0s) != std::future_status::ready) {
    g_main_context_iteration(nullptr, FALSE);
  }
  return answer.get();
}

// Each test gets a listener already started on a fresh name. Its handler records every query it
// hears in heard_ and allows any URL that does not contain "refuse".
class NavigationChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = NavigationListener::start(name_, kSecret, [this](const NavigationQuery& query) {
      heard_.push_back(query);
      return query.url.find("refuse") == std::string::npos;
    });
    // A fatal failure in SetUp keeps googletest from running the test body; error() tells why
    // start failed.
    ASSERT_TRUE(started) << started.error();
    listener_ = std::move(*started);
  }

  // Defaults match the fixture's listener; passing another secret, or another pid as the UI
  // process, lets a test play a stranger.
  NavigationAsker asker(const std::string& secret = kSecret, pid_t ui = ::getpid()) {
    return NavigationAsker(name_, secret, ui, 10s);
  }

  // Set at construction, before SetUp, so every asker in the test uses this one name, and calling
  // SetUp again reuses it.
  std::string name_ = fresh_name();
  std::unique_ptr<NavigationListener> listener_;
  std::vector<NavigationQuery> heard_;
};

// A single asker asks three times. The handler hears the questions in order, and the second one
// carries the secret the asker added.
TEST_F(NavigationChannel, TheListenersAnswerReachesTheAskerForEveryQuestion) {
  NavigationAsker web = asker();
  EXPECT_TRUE(ask(web, query_for("https://site.test/one")));
  EXPECT_FALSE(ask(web, query_for("https://site.test/refuse")));
  EXPECT_TRUE(ask(web, query_for("https://site.test/two")));
  ASSERT_EQ(heard_.size(), 3u);
  NavigationQuery expected = query_for("https://site.test/refuse");
  expected.secret = kSecret;
  EXPECT_EQ(heard_[1], expected);
}

TEST_F(NavigationChannel, AnAskerWithoutTheSecretIsRefusedUnheard) {
  NavigationAsker stranger = asker("a-guess");
  EXPECT_FALSE(ask(stranger, query_for("https://site.test/one")));
  EXPECT_TRUE(heard_.empty());
  // The listener is still there for the shell's own web processes.
  NavigationAsker web = asker();
  EXPECT_TRUE(ask(web, query_for("https://site.test/one")));
}

TEST_F(NavigationChannel, AnAskerRefusesWhenAnotherProcessHoldsTheName) {
  // The listener lives in this process, so naming getpid() + 1 as the UI process makes the asker
  // refuse before any query reaches the handler.
  NavigationAsker web = asker(kSecret, ::getpid() + 1);
  EXPECT_FALSE(ask(web, query_for("https://site.test/one")));
  EXPECT_TRUE(heard_.empty());
}

TEST_F(NavigationChannel, AnAskerAsksAgainAfterTheListenerDroppedItsConnection) {
  NavigationAsker web = asker();
  EXPECT_TRUE(ask(web, query_for("https://site.test/one")));
  // With the listener gone, the question fails rather than hangs. SetUp then starts a new listener
  // on the same name_ (heard_ is kept), and the same asker gets through again.
  listener_.reset();
  EXPECT_FALSE(ask(web, query_for("https://site.test/gone")));
  SetUp();
  EXPECT_TRUE(ask(web, query_for("https://site.test/back")));
}

TEST(NavigationAskerAlone, NoListenerOrNoAnswerMeansRefused) {
  const std::string name = fresh_name();
  NavigationAsker nobody(name, kSecret, ::getpid(), 10s);
  // Nothing holds the name and no main loop is needed, so allowed() is called directly and
  // refuses.
  EXPECT_FALSE(nobody.allowed(query_for("https://site.test/")));

  // A socket that takes the connection and never answers.
  const auto address = abstract_address(name);
  ASSERT_TRUE(address);
  // A bare listening socket: connections complete into its backlog of 4, but nothing accepts or
  // replies, so the asker gives up after its 100 ms timeout.
  UniqueFd silent(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(
      ::bind(silent.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length),
      0);
  ASSERT_EQ(::listen(silent.get(), 4), 0);
  NavigationAsker waiting(name, kSecret, ::getpid(), 100ms);
  EXPECT_FALSE(waiting.allowed(query_for("https://site.test/")));
}

}  // namespace
}  // namespace shell::gtk
