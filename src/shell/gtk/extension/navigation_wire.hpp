#pragma once
// What goes over the navigation channel. The web-process extension asks, for
// a request about to leave, whether it may; the UI process answers with one
// byte. A question is its length (4 bytes, big-endian) and then a GVariant of
// type kQueryType in normal form: what a page put into its URL is only ever
// bytes inside that variant and cannot change where a question ends.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell::gtk {

// The frame a request loads a document into, as the web process sees it.
enum class RequestFrame : std::uint8_t { Main = 0, Sub = 1 };

struct NavigationQuery {
  std::string secret;         // the channel's secret: only the shell's web processes know it
  std::uint64_t page_id = 0;  // webkit_web_page_get_id / webkit_web_view_get_page_id
  std::string url;
  RequestFrame frame = RequestFrame::Main;
  // The engine named the destination (Sec-Fetch-Dest); otherwise the frame
  // is inferred from the page's address and the request may be no navigation.
  bool frame_certain = false;
  bool is_redirect = false;

  bool operator==(const NavigationQuery&) const = default;
};

// (secret, page id, url, frame, frame certain, redirect)
inline constexpr const char* kQueryType = "(aytayybb)";

// A question larger than this is never sent nor read: URLs of that size are
// refused.
inline constexpr std::size_t kMaxQueryBytes = 4 * 1024 * 1024;

inline constexpr char kAnswerAllow = 'a';
inline constexpr char kAnswerRefuse = 'r';

// The question with its length in front; nullopt when it would pass kMaxQueryBytes.
std::optional<std::string> encode_query(const NavigationQuery& query);

// Cuts a byte stream into questions.
class QueryReader {
 public:
  // Takes bytes as they arrive.
  void append(std::string_view bytes);
  // The next whole question, if one has arrived.
  std::optional<NavigationQuery> next();
  // The stream can no longer be read (a length past the limit, a question
  // not of kQueryType): the connection is to be dropped.
  bool broken() const { return broken_; }

 private:
  std::string buffer_;
  bool broken_ = false;
};

}  // namespace shell::gtk
