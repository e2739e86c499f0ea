// The shell's small pieces: invoke key, named threads, event names, the
// Origin header and the argument readers.
#include <gtest/gtest.h>
#include <pthread.h>

#include <array>

#include "shell/command_args.hpp"
#include "shell/event_registry.hpp"
#include "shell/invoke_key.hpp"
#include "shell/ipc_router.hpp"
#include "shell/named_thread.hpp"
#include "shell/one_answer.hpp"

namespace shell {
namespace {

TEST(InvokeKey, IsZ85OfSixteenRandomBytes) {
  // Z85's published test vector, twice.
  const std::array<unsigned char, 16> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B,
                                               0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  // Z85 turns each 4 bytes into 5 characters, so 16 bytes give 20. The second half repeats the
  // first because the input does.
  EXPECT_EQ(z85_encode(bytes), "HelloWorldHelloWorld");
  const auto first = make_invoke_key();
  const auto second = make_invoke_key();
  ASSERT_TRUE(first.ok() && second.ok());
  // A key is 16 random bytes encoded, hence 20 characters, and two keys differ.
  EXPECT_EQ(first->size(), 20u);
  EXPECT_NE(*first, *second);
  // The key holds no quote, backslash or space.
  EXPECT_EQ(first->find_first_of("\"'\\ "), std::string::npos);
}

TEST(NamedThread, CutsTheNameToFifteenBytes) {
  OneAnswer<std::string> name;
  ASSERT_TRUE(spawn_named_thread("a-very-long-thread-name", [sender = name.sender()] {
                char buffer[32] = {};
                pthread_getname_np(pthread_self(), buffer, sizeof buffer);
                sender.send(buffer);
              }).ok());
  // The name is cut to 15 bytes, which leaves room for the terminating null in Linux's 16-byte
  // thread-name limit.
  EXPECT_EQ(name.receive(), "a-very-long-thr");
}

TEST(NamedThread, RunsOnTheStackSizeAskedFor) {
  // Above the usual 8 MiB default. The system may hand over a larger stack
  // that an ended thread left behind, never a smaller one.
  constexpr std::size_t kAsked = 24 * 1024 * 1024;
  OneAnswer<std::size_t> stack;
  ASSERT_TRUE(spawn_named_thread(
                  "stack",
                  [sender = stack.sender()] {
                    pthread_attr_t attributes;
                    std::size_t size = 0;
                    // Reads the stack size of the running thread from inside it.
                    pthread_getattr_np(pthread_self(), &attributes);
                    pthread_attr_getstacksize(&attributes, &size);
                    pthread_attr_destroy(&attributes);
                    sender.send(size);
                  },
                  kAsked)
                  .ok());
  // value_or(0) makes a missing answer fail the comparison.
  EXPECT_GE(stack.receive().value_or(0), kAsked);
}

TEST(EventNames, AllowOnlyTheSafeCharactersUpToTheLengthBound) {
  const std::string longest(kMaxEventNameLength, 'x');
  for (const std::string& good : {std::string("deep-link"), std::string("ume://update-ready"),
                                  std::string("a_b:c/d"), std::string("X1"), longest}) {
    EXPECT_TRUE(check_event_name(good).ok()) << good;
  }
  // Each refused name is quoted as given in the error, the empty name included.
  for (const char* bad : {"", "a b", "a\"b", "x');alert(1);('", "é"}) {
    const util::Status checked = check_event_name(bad);
    ASSERT_FALSE(checked.ok()) << bad;
    EXPECT_EQ(checked.error(), "invalid event name \"" + std::string(bad) + "\"");
  }
  // Too long, whatever its characters: the error does not repeat it.
  for (const std::string& too_long : {longest + "x", std::string(100000, ' ')}) {
    const util::Status checked = check_event_name(too_long);
    ASSERT_FALSE(checked.ok());
    // The length error gives only the bound and the actual size, so even a 100000-character name
    // yields a short message.
    EXPECT_EQ(checked.error(), "an event name is at most " + std::to_string(kMaxEventNameLength) +
                                   " characters long; this one has " +
                                   std::to_string(too_long.size()));
  }
}

TEST(OriginHeader, GivesThePageUrlOrTheExactError) {
  struct Row {
    std::optional<std::string_view> header;
    const char* expected;  // the URL's origin, or the error
  };
  const Row rows[] = {
      {std::nullopt, "missing Origin header"},
      {"https://site.test", "https://site.test"},
      {"app://localhost", "null"},
      {"https://site.test\x7f", "Origin header value must be a string"},
      {"https://s\xc3\xaf"
       "te.test",
       "Origin header value must be a string"},
      {"https://site.test\n", "Origin header value must be a string"},
      {"null", "Origin header is not a valid URL"},
      {"", "Origin header is not a valid URL"},
      {"https://[::1", "Origin header is not a valid URL"},
  };
  for (const Row& row : rows) {
    const auto url = page_url_from_origin_header(row.header);
    // Successful rows compare the URL's origin, and failing rows compare the error.
    EXPECT_EQ(url.ok() ? url->origin() : url.error(), row.expected)
        << (row.header ? *row.header : "(absent)");
  }
}

TEST(CommandArgs, NameTheArgumentAndTheCommand) {
  // Only the arguments matter here: a number, a null and a boolean.
  InvokeRequest request{"open_row_cache",
                        *IpcArguments::from_text(R"({"db": 7, "icon": null, "flag": true})"),
                        "main",
                        "main",
                        Responder([](int, std::string) {}),
                        std::nullopt};
  // Errors name both the argument and the command, and tell a wrong type from a missing key.
  EXPECT_EQ(string_arg(request, "db").error(),
            "invalid args `db` for command `open_row_cache`: expected a string");
  EXPECT_EQ(string_arg(request, "url").error(),
            "invalid args `url` for command `open_row_cache`: missing required key");
  // An optional string takes null or absence as nullopt, but still refuses a value of another
  // type.
  EXPECT_EQ(optional_string_arg(request, "icon").value(), std::nullopt);
  EXPECT_EQ(optional_string_arg(request, "absent").value(), std::nullopt);
  EXPECT_FALSE(optional_string_arg(request, "flag").ok());
  EXPECT_TRUE(bool_arg(request, "flag").value());
  // Each reader checks the type, so the boolean is refused as unsigned.
  EXPECT_FALSE(unsigned_arg(request, "flag").ok());
}

}  // namespace
}  // namespace shell
