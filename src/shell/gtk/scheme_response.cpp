/*
 * Finishes a request on one of the engine's custom schemes, either with a response whose body is
 * held in memory, along with its status, content type and headers, or with a network error that
 * carries a reason.
 */
#include "shell/gtk/scheme_response.hpp"

#include "shell/gtk/g_ref.hpp"

namespace shell::gtk {

namespace {

// Must match the new in stream_of.
void delete_body(gpointer body) { delete static_cast<std::string*>(body); }

// The stream reads the body in place; it frees the text when it is done.
GRef<GInputStream> stream_of(std::string body) {
  // The body moves to the heap so its buffer outlives this call; the bytes use it without copying
  // and delete it when their last reference goes.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(), delete_body, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  return GRef<GInputStream>::adopt(stream);
}

}  // namespace

void finish_with_response(WebKitURISchemeRequest* request, int status,
                          const std::string& content_type, std::string body,
                          const HeaderList& headers) {
  // Taken before the body is moved away.
  const auto length = static_cast<gint64>(body.size());
  const GRef<GInputStream> stream = stream_of(std::move(body));
  const auto response =
      GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  SoupMessageHeaders* header_set = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The page reads the type from the header; the engine from the response.
  soup_message_headers_append(header_set, "Content-Type", content_type.c_str());
  // Appended, not set: a repeated name gives several headers, and a Content-Type here adds to the
  // one above.
  for (const auto& [name, value] : headers) {
    soup_message_headers_append(header_set, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), header_set);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_with_error(WebKitURISchemeRequest* request, std::string_view reason) {
  // The reason goes through "%.*s" with its length, so it need not end in a null and a '%' in it
  // is not read as a format.
  GError* error = g_error_new(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, "%.*s",
                              static_cast<int>(reason.size()), reason.data());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace shell::gtk
