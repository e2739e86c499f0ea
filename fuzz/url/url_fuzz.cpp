// The URL parser on any text, alone and against a base. Input: the text to
// parse; when it holds a line break, the part before the first one is the
// base and the rest the text. Beyond not crashing, every URL that parses must
// serialise to a text that parses again to the same serialisation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/finding.hpp"
#include "util/url.hpp"

namespace {

void check_idempotent(const util::Url& url) {
  const std::string href = url.href();
  const auto again = util::parse_url(href);
  if (again && again->href() == href) return;
  ume::fuzz::report_finding("a serialisation does not parse back to itself: \"" + href +
                            "\" gives " +
                            (again ? "\"" + again->href() + "\"" : "a failure: " + again.error()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  const auto line_break = whole.find('\n');
  if (const auto url = util::parse_url(whole)) check_idempotent(*url);
  if (line_break == std::string_view::npos) return 0;

  const auto base = util::parse_url(whole.substr(0, line_break));
  if (!base) return 0;
  check_idempotent(*base);
  if (const auto url = util::parse_url(whole.substr(line_break + 1), &*base)) {
    check_idempotent(*url);
  }
  return 0;
}
