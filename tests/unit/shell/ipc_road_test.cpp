// The road of a page's command request through the shell: the name as the
// page wrote it, the head decided before the body is read, and the body
// bounded in size and in nesting.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/ipc_router.hpp"
#include "shell/shell_harness.hpp"

namespace shell {
namespace {

using headless::Reply;
using headless::RequestBody;

// nested_arrays(2) is "[[]]".
std::string nested_arrays(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

// nested_objects(2) is {"a":{"a":1}}: n objects, the innermost holding 1.
std::string nested_objects(std::size_t levels) {
  std::string text;
  for (std::size_t level = 0; level < levels; ++level) text += R"({"a":)";
  return text + "1" + std::string(levels, '}');
}

// {"event":"deep","payload":<payload>}: the payload sits at level 2.
std::string emit_body(const std::string& payload) {
  return R"({"event":"deep","payload":)" + payload + "}";
}

// {"x":"aaa…"} of exactly `size` bytes.
std::string object_of_size(std::size_t size) {
  const std::string open = R"({"x":")", close = R"("})";
  // `size` must be at least the 8 bytes of `open` and `close`.
  return open + std::string(size - open.size() - close.size(), 'a') + close;
}

TEST(IpcRoad, CommandNamesReachThePermissionCheckAsThePageWroteThem) {
  Harness h;
  h.start();
  // Dot segments and percent escapes are neither decoded nor collapsed: the check sees each name
  // verbatim, once.
  for (const std::string name : {"", ".", "..", "%2e", "a/../b", "./hello"}) {
    h.checked_commands.clear();
    const Reply reply = h.call(name);
    EXPECT_EQ(h.checked_commands, std::vector<std::string>{name}) << name;
    // The not-found reply names the command verbatim too, the empty one included.
    EXPECT_EQ(reply.body, "\"command " + name + " not found\"") << name;
  }

  h.checked_commands.clear();
  // A request with no command is answered 400 before any permission check runs.
  const Reply none = h.call(std::nullopt);
  EXPECT_EQ(none.status, 400);
  EXPECT_EQ(none.body, "\"no command in the request\"");
  EXPECT_TRUE(h.checked_commands.empty());
}

TEST(IpcRoad, ArgumentsNestedPastTheCapAreRefusedWhileParsed) {
  Harness h;
  h.start();
  const std::string too_deep =
      "\"invalid args for command plugin:second|echo: the arguments are nested deeper than " +
      std::to_string(kMaxArgumentDepth) + " levels\"";
  struct Row {
    const char* what;
    std::string body;
    int status;
    std::string answer;
  };
  // The arguments object is level 1: a payload of n arrays reaches level n + 1.
  const std::string deepest_allowed = emit_body(nested_arrays(kMaxArgumentDepth - 1));
  const Row rows[] = {
      {"at the cap", deepest_allowed, 200, deepest_allowed},
      {"one past the cap", emit_body(nested_arrays(kMaxArgumentDepth)), 400, too_deep},
      {"objects past the cap", emit_body(nested_objects(kMaxArgumentDepth)), 400, too_deep},
      // Deep enough to overflow the stack of anything recursing on it.
      {"a million levels", emit_body(nested_arrays(1'000'000)), 400, too_deep},
      {"unclosed past the cap", std::string(kMaxArgumentDepth + 1, '['), 400, too_deep},
  };
  for (const Row& row : rows) {
    // carry runs the request until its reply is ready and returns that reply.
    const Reply reply = h.carry(h.platform->send_request(
        "main", "plugin:second|echo", std::make_shared<RequestBody>(row.body), kOrigin));
    EXPECT_EQ(reply.status, row.status) << row.what;
    EXPECT_EQ(reply.body, row.answer) << row.what;
  }
}

TEST(IpcRoad, ADeeplyNestedEventPayloadReachesNoListener) {
  Harness h;
  h.start();
  int heard = 0;
  h.app->handle().listen("deep", [&](const Event&) { ++heard; });
  const Reply reply = h.carry(h.platform->send_request(
      "main", "plugin:event|emit",
      std::make_shared<RequestBody>(emit_body(nested_arrays(1'000'000))), kOrigin));
  EXPECT_EQ(reply.body,
            "\"invalid args for command plugin:event|emit: the arguments are nested deeper than " +
                std::to_string(kMaxArgumentDepth) + " levels\"");
  // The refused emit must reach no listener.
  EXPECT_EQ(heard, 0);
  // A shallow payload to the same event is heard, which shows the listener was in place all along.
  EXPECT_EQ(h.call("plugin:event|emit", {{"event", "deep"}, {"payload", {{1}}}}).status, 200);
  EXPECT_EQ(heard, 1);
}

TEST(IpcRoad, ARefusedHeadLeavesTheBodyUnread) {
  Harness h;
  h.start();
  // One byte past the body cap, so reading it would be refused for size; each refusal below must
  // come first, from the head alone.
  const std::string large(kMaxIpcBodyBytes + 1, ' ');
  struct Row {
    const char* what;
    std::optional<std::string> command;
    // Rows with an outer nullopt send_request's default key, which passes the key check; an
    // engaged empty inner value sends no key at all.
    std::optional<std::optional<std::string>> key;
    int status;
    std::string answer;
  };
  const Row rows[] = {
      {"forged key", "hello", std::optional<std::string>("forged"), 403, ""},
      {"no key", "hello", std::optional<std::string>(), 400, "\"missing invoke key\""},
      {"no command", std::nullopt, std::nullopt, 400, "\"no command in the request\""},
      {"refused command", "forbidden", std::nullopt, 400, "\"Command forbidden not allowed\""},
  };
  for (const Row& row : rows) {
    auto body = std::make_shared<RequestBody>(large);
    const int request = h.platform->send_request("main", row.command, body, kOrigin, row.key);
    // Answered at once, before the main loop has run again.
    const auto reply = h.platform->reply(request);
    ASSERT_TRUE(reply) << row.what;
    EXPECT_EQ(reply->status, row.status) << row.what;
    EXPECT_EQ(reply->body, row.answer) << row.what;
    h.carry(request);
    // Even after carrying the request to its end, no byte of the body was read.
    EXPECT_EQ(body->bytes_read(), 0u) << row.what;
  }
}

TEST(IpcRoad, ABodyPastTheCapIsRefusedPartWay) {
  Harness h;
  h.start();
  auto at_cap = std::make_shared<RequestBody>(object_of_size(kMaxIpcBodyBytes));
  EXPECT_EQ(h.carry(h.platform->send_request("main", "hello", at_cap, kOrigin)).body, "\"hi\"");
  // A body of exactly kMaxIpcBodyBytes is accepted and read whole.
  EXPECT_EQ(at_cap->bytes_read(), kMaxIpcBodyBytes);

  const std::size_t size = 2 * kMaxIpcBodyBytes;
  auto past_cap = std::make_shared<RequestBody>(object_of_size(size));
  const Reply reply = h.carry(h.platform->send_request("main", "hello", past_cap, kOrigin));
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.body,
            "\"invalid args for command hello: the request body is larger than 16 MiB\"");
  // Reading stops past the cap but well before the end: refused part way.
  EXPECT_GT(past_cap->bytes_read(), kMaxIpcBodyBytes);
  EXPECT_LT(past_cap->bytes_read(), size);
}

}  // namespace
}  // namespace shell
