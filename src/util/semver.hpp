#pragma once
// Semantic Versioning 2.0.0: strict parsing, precedence and serialisation.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace util {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after '-'
  std::vector<std::string> build;        // dot-separated identifiers after '+'

  // The canonical text; parse_version(v.to_string()) gives v back.
  std::string to_string() const;

  // Structural: every field, build metadata included. Two versions that differ
  // only in build metadata are unequal here yet of equal precedence.
  bool operator==(const Version&) const = default;
};

// Refuses anything but the exact grammar: no "v" prefix, no leading zeros in
// numbers, no empty identifiers, identifiers of [0-9A-Za-z-] only, and
// major/minor/patch within 64 bits.
Result<Version> parse_version(std::string_view text);

// Precedence: build metadata ignored; a pre-release ranks below its release;
// numeric identifiers compare as numbers and below alphanumeric ones; with an
// equal prefix the longer pre-release ranks higher.
std::strong_ordering compare_precedence(const Version& a, const Version& b);

}  // namespace util
