#pragma once
// Glob patterns over short labels (window and webview labels).
//
// The whole label must match. "*" matches any run of bytes, the empty run
// included; "?" matches exactly one byte; "[abc]", "[a-z]" and "[!abc]" match
// one byte of (or, with "!", outside) the set. Inside a set "-" is literal when
// it stands first or last, and the first "]" ends the set, so a set cannot hold
// "]" (outside a set it is an ordinary byte). Every other byte matches itself
// only, letter case included. There are no escapes: "\" is an ordinary byte,
// and "*", "?" or "[" are matched literally by writing them in a set, e.g. "[*]".

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace util {

class Glob {
 public:
  // Fails on an unclosed "[", an empty set, or a reversed range like "[z-a]".
  static Result<Glob> compile(std::string_view pattern);

  // Time linear in label length times pattern length, whatever the pattern.
  bool matches(std::string_view label) const;

  const std::string& text() const { return text_; }

 private:
  // One step of the compiled pattern: a run of any bytes, or one byte of a set.
  struct Step {
    bool any_run = false;
    std::bitset<256> bytes;
  };

  Glob(std::string text, std::vector<Step> steps);

  std::string text_;
  std::vector<Step> steps_;
};

}  // namespace util
