#include "shell/gtk/extension/navigation_wire.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace shell::gtk {
namespace {

// Every field is set and both flags are true, so a round trip that dropped any of them would show.
NavigationQuery sample() {
  return {"secret-1", 42, "https://site.test/a?b=c#d", RequestFrame::Sub, true, true};
}

// A four-byte big-endian length before the body, the same framing encode_query writes (the test
// below strips those four bytes to reach the body). A 5-byte body gets 00 00 00 05.
std::string framed(const std::string& body) {
  const auto size = static_cast<std::uint32_t>(body.size());
  std::string bytes{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                    static_cast<char>(size >> 8), static_cast<char>(size)};
  return bytes + body;
}

TEST(NavigationWire, AQuestionReadsBackAsItWasWritten) {
  // A URL holding bytes a page might hope to confuse the framing with.
  NavigationQuery strange = sample();
  strange.url = std::string("https://site.test/\0\x01\xff", 21) + std::string(4, '\xff');
  strange.frame = RequestFrame::Main;
  strange.frame_certain = false;
  strange.is_redirect = false;
  for (const NavigationQuery& query : {sample(), strange}) {
    QueryReader reader;
    reader.append(*encode_query(query));
    EXPECT_EQ(reader.next(), query);
    // A drained reader is empty, not broken.
    EXPECT_EQ(reader.next(), std::nullopt);
    EXPECT_FALSE(reader.broken());
  }
}

TEST(NavigationWire, QuestionsArrivingInPiecesAndTogetherAreCutApart) {
  NavigationQuery second = sample();
  second.url = "http://other.test/";
  second.page_id = 7;
  const std::string stream = *encode_query(sample()) + *encode_query(second);
  QueryReader reader;
  std::vector<NavigationQuery> read;
  // Bytes go in one at a time. next() yields nothing until a frame is complete, and the inner loop
  // takes every query a byte completes.
  for (char byte : stream) {
    reader.append(std::string_view(&byte, 1));
    while (auto query = reader.next()) read.push_back(*query);
  }
  EXPECT_EQ(read, (std::vector<NavigationQuery>{sample(), second}));
}

TEST(NavigationWire, AnOversizedUrlIsNeitherWrittenNorRead) {
  NavigationQuery query = sample();
  query.url.assign(kMaxQueryBytes + 1, 'a');
  EXPECT_EQ(encode_query(query), std::nullopt);

  QueryReader reader;
  // The length 0x7fffffff on its own breaks the reader, before any body bytes arrive.
  reader.append(std::string("\x7f\xff\xff\xff", 4));
  EXPECT_TRUE(reader.broken());
  EXPECT_EQ(reader.next(), std::nullopt);
}

TEST(NavigationWire, AQuestionOfAnotherShapeBreaksTheStream) {
  // ref_sink takes the floating value. Its bytes are copied into body before the unref, giving a
  // well-formed body of another type.
  GVariant* other = g_variant_ref_sink(g_variant_new("(ss)", "a", "b"));
  const std::string body(static_cast<const char*>(g_variant_get_data(other)),
                         g_variant_get_size(other));
  g_variant_unref(other);
  // The frame number is past the last frame kind.
  std::string bad_frame = encode_query(sample())->substr(4);
  // 25 is the length of the sample URL, so this indexes the byte just after it.
  const std::size_t frame_at = bad_frame.find("https://site.test/a?b=c#d") + 25;
  bad_frame[frame_at] = 9;

  // Three bad bodies, each followed by a good frame that must not be read: another type, a frame
  // kind out of range, and a single byte.
  for (const std::string& body_bytes : {body, bad_frame, std::string("\x01")}) {
    QueryReader reader;
    reader.append(framed(body_bytes) + *encode_query(sample()));
    EXPECT_EQ(reader.next(), std::nullopt);
    EXPECT_TRUE(reader.broken());
    // Nothing after a broken question is read.
    EXPECT_EQ(reader.next(), std::nullopt);
  }
}

}  // namespace
}  // namespace shell::gtk
