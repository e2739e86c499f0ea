// Events and the documents of pages: each frame's document listens, hears
// and stops listening for itself only.
#include <gtest/gtest.h>

#include "shell/shell_harness.hpp"

namespace shell {
namespace {

using headless::Reply;

// Every frame numbers its handlers from 1: the main document and a
// same-origin frame's document each have a handler 1.
struct TwoDocuments {
  Harness h;
  std::string main_document;
  // The frame's document exists only as the name carried by the requests sent for it.
  const std::string frame_document = "frame-document";

  TwoDocuments() {
    h.start();
    // The main document's name is read from the headless window that start has built.
    main_document = h.platform->window("main")->main_document;
  }
  Reply from(std::optional<std::string> document, const std::string& command,
             const nlohmann::json& args) {
    return h.carry(
        h.platform->send_request("main", command, args, kOrigin, std::nullopt, document));
  }
  ListenerId listen(const std::string& document, const std::string& event) {
    // Every listen uses handler 1, so deliveries tell documents apart only by document name.
    const Reply reply = from(document, "plugin:event|listen", {{"event", event}, {"handler", 1}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    // The reply body is the new listener's id, which is needed to unlisten.
    return reply.json().get<ListenerId>();
  }
  void emit(const std::string& event) {
    ASSERT_TRUE(h.app->handle().emit(event, "\"x\"").ok());
    // emit only queues delivery. Running pending work records it on the main window.
    h.platform->run_pending();
  }
  const std::vector<headless::Delivery>& deliveries() const {
    return h.platform->window("main")->deliveries;
  }
};

TEST(ShellEvents, ReachOnlyTheDocumentThatListened) {
  TwoDocuments d;
  d.listen(d.main_document, "deep-link");
  d.listen(d.frame_document, "beta");
  d.emit("beta");
  EXPECT_EQ(d.deliveries(),
            (std::vector<headless::Delivery>{{d.frame_document, 1, {"beta", "\"x\""}}}));
  d.emit("deep-link");
  EXPECT_EQ(d.deliveries().back(),
            (headless::Delivery{d.main_document, 1, {"deep-link", "\"x\""}}));
}

TEST(ShellEvents, OnlyTheListeningDocumentRemovesItsListener) {
  TwoDocuments d;
  const ListenerId main_listener = d.listen(d.main_document, "deep-link");
  // The frame document names the main document's listener. The command still answers 200, but the
  // listener stays, as the next delivery shows.
  EXPECT_EQ(d.from(d.frame_document, "plugin:event|unlisten",
                   {{"event", "deep-link"}, {"eventId", main_listener}})
                .status,
            200);
  d.emit("deep-link");
  ASSERT_EQ(d.deliveries().size(), 1u);

  EXPECT_EQ(d.from(d.main_document, "plugin:event|unlisten",
                   {{"event", "deep-link"}, {"eventId", main_listener}})
                .status,
            200);
  d.emit("deep-link");
  EXPECT_EQ(d.deliveries().size(), 1u);
}

TEST(ShellEvents, AGoneDocumentLosesItsListenersAndOthersKeepTheirs) {
  TwoDocuments d;
  d.listen(d.main_document, "ping");
  d.listen(d.frame_document, "ping");
  // Only the frame document's listeners are dropped. The main document's listener for the same
  // event keeps hearing it.
  d.h.platform->document_gone("main", d.frame_document);
  d.emit("ping");
  EXPECT_EQ(d.deliveries(),
            (std::vector<headless::Delivery>{{d.main_document, 1, {"ping", "\"x\""}}}));
}

TEST(ShellEvents, ARequestNamingNoDocumentCannotListen) {
  TwoDocuments d;
  for (const std::optional<std::string>& document :
       {std::optional<std::string>(""), std::optional<std::string>()}) {
    for (const char* command : {"plugin:event|listen", "plugin:event|unlisten"}) {
      const Reply reply =
          d.from(document, command, {{"event", "ping"}, {"handler", 1}, {"eventId", 1}});
      EXPECT_EQ(reply.body, "\"the request names no calling document\"") << command;
    }
  }
}

TEST(ShellEvents, ADocumentHoldsABoundedNumberOfListeners) {
  TwoDocuments d;
  // Fills the frame document up to kMaxListenersPerDocument, so the next listen is refused with
  // 400.
  for (std::size_t i = 0; i < kMaxListenersPerDocument; ++i) d.listen(d.frame_document, "ping");
  const Reply refused =
      d.from(d.frame_document, "plugin:event|listen", {{"event", "ping"}, {"handler", 2}});
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.json(), "this page listens to events " +
                                std::to_string(kMaxListenersPerDocument) +
                                " times already, the most a page may");
  // Another document has a bound of its own.
  d.listen(d.main_document, "ping");
}

// The bound is documented as 256 bytes; the error says so without repeating the name.
TEST(ShellEvents, APageCannotListenOrEmitPastTheNameLengthBound) {
  TwoDocuments d;
  const std::string too_long(kMaxEventNameLength + 1, 'x');
  for (const char* command : {"plugin:event|listen", "plugin:event|emit"}) {
    const Reply refused =
        d.from(d.main_document, command, {{"event", too_long}, {"handler", 1}, {"payload", 1}});
    EXPECT_EQ(refused.status, 400) << command;
    // With the bound at 256, the refused name has 257 characters. listen and emit give the same
    // error.
    EXPECT_EQ(refused.json(), "an event name is at most 256 characters long; this one has 257")
        << command;
  }
  const std::string longest(kMaxEventNameLength, 'x');
  // A name of exactly the bound is accepted, both for listening and for emitting.
  d.listen(d.main_document, longest);
  d.emit(longest);
  EXPECT_EQ(d.deliveries().size(), 1u);
}

}  // namespace
}  // namespace shell
