#include "shell/plugins/updater/https_get.hpp"

#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "shell/plugins/updater/curl_library.hpp"

namespace shell::plugins::updater {
namespace {

struct CurlEasyDeleter {
  const CurlLibrary* curl;
  void operator()(CURL* easy) const { curl->easy_cleanup(easy); }
};
struct CurlListDeleter {
  const CurlLibrary* curl;
  void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// Receives the body; refuses (ending the transfer) once it would pass the cap.
struct BodySink {
  std::vector<std::uint8_t> body;
  std::size_t max_bytes;
  bool too_large = false;
  bool out_of_memory = false;
};

// A C callback: nothing may throw through libcurl.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t n = size * count;
  if (n > sink->max_bytes - sink->body.size()) {
    sink->too_large = true;
    return 0;
  }
  try {
    sink->body.insert(sink->body.end(), data, data + n);
  } catch (const std::bad_alloc&) {
    sink->out_of_memory = true;
    return 0;
  }
  return n;
}

// A redirect's body is never needed: the transfer stops once its headers are
// in (at their empty line), so that a server that keeps the connection open
// after a redirect does not hold the transfer until the low-speed limit.
struct RedirectWatch {
  const CurlLibrary* curl;
  CURL* easy;
  bool stopped = false;
};

// The response's first "Location", when it has one that is not empty.
const char* location_of(const CurlLibrary& curl, CURL* easy) {
  curl_header* location = nullptr;
  if (curl.easy_header(easy, "Location", 0, CURLH_HEADER, -1, &location) != CURLHE_OK) {
    return nullptr;
  }
  return *location->value != '\0' ? location->value : nullptr;
}

// A C callback: nothing may throw through libcurl.
std::size_t watch_for_redirect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* watch = static_cast<RedirectWatch*>(user);
  const std::size_t n = size * count;
  const std::string_view line(data, n);
  if (line != "\r\n" && line != "\n") return n;
  long status = 0;
  watch->curl->easy_getinfo(watch->easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 300 || status > 399 || location_of(*watch->curl, watch->easy) == nullptr) return n;
  watch->stopped = true;
  return 0;  // ends the transfer with CURLE_WRITE_ERROR
}

// One easy handle; setopt keeps the first failure so that the options read as
// a list. Each perform is one request: a redirect ends it with its Location.
class Transfer {
 public:
  explicit Transfer(const CurlLibrary& curl)
      : curl_(curl), easy_(curl.easy_init(), CurlEasyDeleter{&curl}), watch_{&curl, easy_.get()} {
    set(CURLOPT_HEADERFUNCTION, &watch_for_redirect);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&watch_));
    set(CURLOPT_ERRORBUFFER, error_buffer_);
  }
  bool created() const { return easy_ != nullptr; }

  template <class T>
  void set(CURLoption option, T value) {
    if (first_error_ == CURLE_OK) first_error_ = curl_.easy_setopt(easy_.get(), option, value);
  }

  CURLcode perform(const std::string& href) {
    set(CURLOPT_URL, href.c_str());
    if (first_error_ != CURLE_OK) return first_error_;
    error_buffer_[0] = '\0';
    watch_.stopped = false;
    return curl_.easy_perform(easy_.get());
  }

  // The Location of the redirect that ended the last perform, as sent;
  // nothing when it ended otherwise.
  std::optional<std::string> redirect_location() const {
    if (!watch_.stopped) return std::nullopt;
    const char* location = location_of(curl_, easy_.get());
    return std::string(location ? location : "");
  }

  int status() const {
    long status = 0;
    curl_.easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int>(status);
  }

  // libcurl's text for the code, with the detail it wrote for this transfer.
  std::string error_text(CURLcode code) const {
    std::string text = curl_.easy_strerror(code);
    if (error_buffer_[0] != '\0') text += std::string(": ") + error_buffer_;
    return text;
  }

 private:
  const CurlLibrary& curl_;
  std::unique_ptr<CURL, CurlEasyDeleter> easy_;
  RedirectWatch watch_;
  CURLcode first_error_ = CURLE_OK;
  char error_buffer_[CURL_ERROR_SIZE];
};

util::Result<CurlList> header_list(const CurlLibrary& curl,
                                   const std::vector<HttpHeader>& headers) {
  CurlList list(nullptr, CurlListDeleter{&curl});
  auto append = [&](const std::string& line) {
    // libcurl answers the list's head, or null with the list left as it was.
    curl_slist* head = curl.slist_append(list.get(), line.c_str());
    if (head == nullptr) return false;
    if (!list) list.reset(head);
    return true;
  };
  for (const HttpHeader& header : headers) {
    if (!append(header.name + ": " + header.value)) return util::Error{"out of memory"};
  }
  // The body then ends with the connection, which is what lets libcurl read it
  // whole without trusting Content-Length.
  if (!append("Connection: close")) return util::Error{"out of memory"};
  return list;
}

void set_limits(Transfer& transfer, const HttpsLimits& limits) {
  transfer.set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect_timeout.count()));
  transfer.set(CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes_per_second);
  transfer.set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.low_speed_time.count()));
}

void set_security(Transfer& transfer, const HttpsClient& client) {
  transfer.set(CURLOPT_PROTOCOLS_STR, "https");
  transfer.set(CURLOPT_SSL_VERIFYPEER, 1L);
  transfer.set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (client.trusted_ca_file) {
    transfer.set(CURLOPT_CAINFO, client.trusted_ca_file->c_str());
    transfer.set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
}

// In libcurl's words, as when it followed the redirects itself.
util::Error too_many_redirects(const CurlLibrary& curl, long followed) {
  return util::Error{std::string(curl.easy_strerror(CURLE_TOO_MANY_REDIRECTS)) + ": Maximum (" +
                     std::to_string(followed) + ") redirects followed"};
}

}  // namespace

util::Result<HttpsResponse> https_get(const HttpsClient& client, const util::Url& url,
                                      const std::vector<HttpHeader>& headers,
                                      std::size_t max_body_bytes) {
  const auto curl = curl_library();
  if (!curl) return util::Error{curl.error()};
  Transfer transfer(**curl);
  if (!transfer.created()) return util::Error{"libcurl could not create a transfer"};
  auto header_lines = header_list(**curl, headers);
  if (!header_lines) return util::Error{header_lines.error()};
  BodySink sink{{}, max_body_bytes};

  transfer.set(CURLOPT_HTTPGET, 1L);
  transfer.set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  transfer.set(CURLOPT_NOSIGNAL, 1L);
  transfer.set(CURLOPT_USERAGENT, client.user_agent.c_str());
  transfer.set(CURLOPT_HTTPHEADER, header_lines->get());
  transfer.set(CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
  set_security(transfer, client);
  set_limits(transfer, client.limits);
  transfer.set(CURLOPT_WRITEFUNCTION, &append_body);
  transfer.set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));

  util::Url target = url;
  for (long redirects = 0;; ++redirects) {
    const CURLcode code = transfer.perform(target.href());
    if (auto location = transfer.redirect_location()) {
      if (redirects == client.limits.max_redirects) return too_many_redirects(**curl, redirects);
      auto next = util::parse_url(*location, &target);
      if (!next) {
        return util::Error{"the redirect to \"" + *location + "\" is no URL: " + next.error()};
      }
      target = std::move(*next);
      continue;
    }
    if (sink.too_large) {
      return util::Error{"the response body is larger than " + std::to_string(max_body_bytes) +
                         " bytes"};
    }
    if (sink.out_of_memory) return util::Error{"out of memory for the response body"};
    if (code != CURLE_OK) return util::Error{transfer.error_text(code)};
    return HttpsResponse{transfer.status(), std::move(sink.body)};
  }
}

}  // namespace shell::plugins::updater
