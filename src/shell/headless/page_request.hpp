#pragma once
// What a test's page sends and hears back on the headless backend.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace shell::headless {

// A page's request body as the shell reads it: piece by piece, counting what
// was read, so a test can tell that a refused request's body stayed unread.
class RequestBody {
 public:
  explicit RequestBody(std::string text) : text_(std::move(text)) {}
  // The next piece, at most `size` bytes; empty at the end.
  std::string_view read(std::size_t size);
  std::size_t bytes_read() const { return read_; }

 private:
  std::string text_;
  std::size_t read_ = 0;
};

struct Reply {
  int status = 0;
  std::string body;
  nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

}  // namespace shell::headless
