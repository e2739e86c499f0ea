/*
 * Frames navigation questions. encode_query builds the kQueryType tuple, serialises it and puts
 * its size in front as four big-endian bytes. QueryReader buffers incoming bytes, cuts off whole
 * frames and decodes each one. A size above kMaxQueryBytes, or a body that is not kQueryType in
 * normal form, marks the reader broken; it then drops its buffer and takes nothing more.
 */
#include "shell/gtk/extension/navigation_wire.hpp"

#include <glib.h>

#include <array>
#include <cstring>

#include "shell/gtk/byte_string.hpp"

namespace shell::gtk {

namespace {

constexpr std::size_t kLengthBytes = 4;

GVariant* bytes_variant(std::string_view bytes) {
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
}

// Reads the first four bytes as big-endian, so 00 00 01 02 gives 258; callers make sure at least
// four bytes are there.
std::uint32_t read_length(std::string_view bytes) {
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < kLengthBytes; ++i) {
    length = (length << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return length;
}

std::optional<NavigationQuery> decode(std::string_view body) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  // The data is marked untrusted so GLib checks it; g_bytes_new copies the body out of the
  // reader's buffer.
  GVariant* value =
      g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(kQueryType), bytes, FALSE));
  g_bytes_unref(bytes);
  std::optional<NavigationQuery> query;
  // Only the normal form is accepted, so each question has exactly one byte encoding.
  if (g_variant_is_normal_form(value)) {
    GVariant* secret = nullptr;
    GVariant* url = nullptr;
    guint64 page_id = 0;
    guchar frame = 0;
    gboolean certain = FALSE;
    gboolean redirect = FALSE;
    g_variant_get(value, "(@ayt@ayybb)", &secret, &page_id, &url, &frame, &certain, &redirect);
    // A frame byte beyond Sub makes the whole question invalid.
    if (frame <= static_cast<guchar>(RequestFrame::Sub)) {
      query = NavigationQuery{bytes_of(secret), page_id,
                              bytes_of(url),    static_cast<RequestFrame>(frame),
                              certain != FALSE, redirect != FALSE};
    }
    g_variant_unref(secret);
    g_variant_unref(url);
  }
  g_variant_unref(value);
  return query;
}

}  // namespace

std::optional<std::string> encode_query(const NavigationQuery& query) {
  // An oversized URL is refused before any variant is built; the full serialised size is checked
  // again below.
  if (query.url.size() > kMaxQueryBytes) return std::nullopt;
  std::array<GVariant*, 6> fields{bytes_variant(query.secret),
                                  g_variant_new_uint64(query.page_id),
                                  bytes_variant(query.url),
                                  g_variant_new_byte(static_cast<guchar>(query.frame)),
                                  g_variant_new_boolean(query.frame_certain),
                                  g_variant_new_boolean(query.is_redirect)};
  // The tuple consumes the six floating children; the sunk tuple is unreferenced at the end.
  GVariant* value = g_variant_ref_sink(g_variant_new_tuple(fields.data(), fields.size()));
  const gsize size = g_variant_get_size(value);
  std::optional<std::string> framed;
  if (size <= kMaxQueryBytes) {
    framed.emplace(kLengthBytes + size, '\0');
    // A size of 258 is written as 00 00 01 02.
    for (std::size_t i = 0; i < kLengthBytes; ++i) {
      (*framed)[i] = static_cast<char>((size >> (8 * (kLengthBytes - 1 - i))) & 0xff);
    }
    // Stored first where GLib aligns it.
    std::memcpy(framed->data() + kLengthBytes, g_variant_get_data(value), size);
  }
  g_variant_unref(value);
  return framed;
}

void QueryReader::append(std::string_view bytes) {
  if (broken_) return;
  buffer_.append(bytes);
  // The length is judged as soon as four bytes are in, before its body is buffered.
  if (buffer_.size() >= kLengthBytes && read_length(buffer_) > kMaxQueryBytes) {
    broken_ = true;
    buffer_.clear();
  }
}

std::optional<NavigationQuery> QueryReader::next() {
  if (broken_ || buffer_.size() < kLengthBytes) return std::nullopt;
  const std::size_t length = read_length(buffer_);
  // An incomplete frame waits for more bytes and leaves the buffer as it is.
  if (buffer_.size() < kLengthBytes + length) return std::nullopt;
  auto query = decode(std::string_view(buffer_).substr(kLengthBytes, length));
  buffer_.erase(0, kLengthBytes + length);
  // A frame that does not decode breaks the stream. Since nullopt alone only means no whole
  // question has arrived yet, callers check broken().
  if (!query) {
    broken_ = true;
    buffer_.clear();
  }
  return query;
}

}  // namespace shell::gtk
