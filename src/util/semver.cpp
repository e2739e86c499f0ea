/*
 * Parses, prints and orders versions under Semantic Versioning. parse_version cuts off build
 * metadata at the first '+' and then the pre-release at the first '-'. It splits the core on dots
 * and checks each part in turn, and it stops at the first fault, quoting the whole input.
 * to_string joins the parts back, and compare_precedence ranks versions by their core numbers,
 * then by their pre-release identifiers, and never reads build metadata.
 */
#include "util/semver.hpp"

#include <algorithm>
#include <limits>
#include <optional>

namespace util {
namespace {

bool is_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool has_leading_zero(std::string_view digits) {
  return digits.size() > 1 && digits.front() == '0';
}

// Empty text or adjacent dots give empty parts: "" yields one empty part and "a..b" yields "a",
// "", "b", which the callers reject.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t dot = text.find('.'); dot != std::string_view::npos;
       dot = text.find('.', start)) {
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

using Fault = std::optional<std::string>;  // nullopt when the part is well formed

// Cuts `rest` at the first `separator`, moving what follows it into `tail`.
bool split_off(std::string_view& rest, char separator, std::string_view& tail) {
  const std::size_t at = rest.find(separator);
  if (at == std::string_view::npos) return false;
  tail = rest.substr(at + 1);
  rest = rest.substr(0, at);
  return true;
}

// The check runs before each step: out*10+digit exceeds 2^64-1 exactly when out is above (max -
// digit) / 10. So "18446744073709551616" fails as too large without wrapping, while
// "18446744073709551615" is accepted.
Fault read_number(std::string_view digits, const char* what, std::uint64_t& out) {
  const std::string name = std::string(what) + " version " + quoted(digits);
  if (digits.empty() || !is_digits(digits)) return name + " is not a number";
  if (has_leading_zero(digits)) return name + " has a leading zero";
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  out = 0;
  for (char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (out > (max - digit) / 10) return name + " is too large";
    out = out * 10 + digit;
  }
  return std::nullopt;
}

// Pre-release identifiers that are numbers may not have leading zeros; build ones may.
Fault read_identifiers(std::string_view text, const char* what, bool numbers_are_strict,
                       std::vector<std::string>& out) {
  for (std::string_view id : split_dots(text)) {
    const std::string name = std::string(what) + " identifier " + quoted(id);
    // An empty pre-release, as in "1.0.0-", splits into one empty identifier and fails here.
    if (id.empty()) return std::string(what) + " has an empty identifier";
    if (!std::all_of(id.begin(), id.end(), is_identifier_char)) {
      return name + " has a character other than 0-9, A-Z, a-z and \"-\"";
    }
    if (numbers_are_strict && is_digits(id) && has_leading_zero(id)) {
      return name + " has a leading zero";
    }
    out.emplace_back(id);
  }
  return std::nullopt;
}

// Numeric identifiers without leading zeros: the longer one is larger, else compare digits.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  // Numeric pre-release identifiers have no leading zeros, so length decides first: "10" ranks
  // above "9".
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = is_digits(a);
  const bool b_numeric = is_digits(b);
  if (a_numeric && b_numeric) return compare_numeric(a, b);
  if (a_numeric != b_numeric) {
    // A numeric identifier ranks below any identifier holding a letter or '-', so "1" is below
    // "alpha".
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return a.compare(b) <=> 0;  // ASCII order
}

std::string join_dots(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += '.';
    joined += part;
  }
  return joined;
}

}  // namespace

std::string Version::to_string() const {
  std::string text =
      std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  if (!pre_release.empty()) text += '-' + join_dots(pre_release);
  if (!build.empty()) text += '+' + join_dots(build);
  return text;
}

Result<Version> parse_version(std::string_view text) {
  std::string_view core_text = text;
  std::string_view build;
  std::string_view pre_release;
  // Build metadata is cut off first, so a '-' inside it, as in "1.0.0+a-b", is not taken for a
  // pre-release.
  const bool has_build = split_off(core_text, '+', build);
  // The core has no '-', so the first one opens the pre-release.
  const bool has_pre_release = split_off(core_text, '-', pre_release);

  Version version;
  Fault fault;
  const std::vector<std::string_view> core = split_dots(core_text);
  if (core.size() != 3) fault = quoted(core_text) + " is not of the form MAJOR.MINOR.PATCH";
  if (!fault) fault = read_number(core[0], "major", version.major);
  if (!fault) fault = read_number(core[1], "minor", version.minor);
  if (!fault) fault = read_number(core[2], "patch", version.patch);
  if (!fault && has_pre_release) {
    fault = read_identifiers(pre_release, "pre-release", true, version.pre_release);
  }
  if (!fault && has_build) fault = read_identifiers(build, "build metadata", false, version.build);
  // Only the first fault is reported, after the quoted input.
  if (fault) return Error{"invalid version " + quoted(text) + ": " + *fault};
  return version;
}

std::strong_ordering compare_precedence(const Version& a, const Version& b) {
  if (auto order = a.major <=> b.major; std::is_neq(order)) return order;
  if (auto order = a.minor <=> b.minor; std::is_neq(order)) return order;
  if (auto order = a.patch <=> b.patch; std::is_neq(order)) return order;
  // A release ranks above any of its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  // Identifiers are compared pair by pair up to the shorter list. If all of them match, the longer
  // list ranks higher, so 1.0.0-alpha is below 1.0.0-alpha.1, and equal lists give equal.
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto order = compare_identifier(a.pre_release[i], b.pre_release[i]);
    if (std::is_neq(order)) return order;
  }
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace util
