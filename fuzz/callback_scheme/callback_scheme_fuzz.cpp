// The callback scheme a page names for a web sign-in. Whatever the text, a
// scheme the check lets through is normalised already (normalising again
// changes nothing) and is never one a web page can be reached by.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/finding.hpp"
#include "web_auth/callback_scheme.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string scheme = ume::normalize_callback_scheme(text);
  if (!ume::is_valid_callback_scheme(scheme)) return 0;
  if (ume::normalize_callback_scheme(scheme) != scheme) {
    ume::fuzz::report_finding("a valid callback scheme changes when normalised again: " + scheme);
  }
  if (scheme == "http" || scheme == "https" || scheme.find_first_of(":/ ") != std::string::npos) {
    ume::fuzz::report_finding("a callback scheme a web page can reach passed: " + scheme);
  }
  return 0;
}
