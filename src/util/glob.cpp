/*
 * Compiles a glob text into a list of steps, each either a star or a 256-bit set of accepted
 * bytes, then matches labels against that list. compile reads the pattern once, hands bracket sets
 * to parse_set, folds runs of stars and keeps the text beside the steps. matches walks label and
 * steps together and remembers only the last star to backtrack to.
 */
#include "util/glob.hpp"

#include <optional>

namespace util {
namespace {

using ByteSet = std::bitset<256>;

// The cast to unsigned char turns bytes above 0x7F into indices 128 to 255 rather than negative
// values.
unsigned char byte_at(std::string_view text, std::size_t index) {
  return static_cast<unsigned char>(text[index]);
}

Error malformed(std::string_view pattern, const std::string& fault) {
  return Error{"invalid glob pattern \"" + std::string(pattern) + "\": " + fault};
}

// Reads the set whose "[" stands at `open`; on success `next` is the index just past its "]".
Result<ByteSet> parse_set(std::string_view pattern, std::size_t open, std::size_t& next) {
  // The first ']' after '[' closes the set, so "[]a]" reads as "[]" and fails as empty.
  const std::size_t close = pattern.find(']', open + 1);
  if (close == std::string_view::npos) {
    return malformed(pattern, "\"[\" at offset " + std::to_string(open) + " is never closed");
  }
  std::size_t i = open + 1;
  const bool negated = i < close && pattern[i] == '!';
  if (negated) ++i;
  if (i == close) {
    return malformed(pattern, "the set at offset " + std::to_string(open) + " is empty");
  }
  ByteSet set;
  while (i < close) {
    const unsigned char low = byte_at(pattern, i);
    // A range needs a byte between the '-' and the close, so in "[a-]" the '-' is taken as itself.
    const bool is_range = i + 2 < close && pattern[i + 1] == '-';
    const unsigned char high = is_range ? byte_at(pattern, i + 2) : low;
    if (high < low) {
      return malformed(pattern, "the range \"" + std::string(pattern.substr(i, 3)) +
                                    "\" at offset " + std::to_string(i) + " is reversed");
    }
    for (unsigned byte = low; byte <= high; ++byte) set.set(byte);
    i += is_range ? 3 : 1;
  }
  next = close + 1;
  // Negation flips all 256 bits, so "[!a]" also admits every byte above 0x7F.
  return negated ? ~set : set;
}

}  // namespace

Glob::Glob(std::string text, std::vector<Step> steps)
    : text_(std::move(text)), steps_(std::move(steps)) {}

Result<Glob> Glob::compile(std::string_view pattern) {
  std::vector<Step> steps;
  std::size_t i = 0;
  while (i < pattern.size()) {
    Step step;
    if (pattern[i] == '*') {
      step.any_run = true;
      ++i;
      // Adjacent stars mean the same as one.
      if (!steps.empty() && steps.back().any_run) continue;
    } else if (pattern[i] == '?') {
      step.bytes.set();
      ++i;
    } else if (pattern[i] == '[') {
      std::size_t after_set = 0;
      Result<ByteSet> set = parse_set(pattern, i, after_set);
      if (!set) return Error{set.error()};
      step.bytes = *set;
      i = after_set;
    } else {
      step.bytes.set(byte_at(pattern, i));
      ++i;
    }
    steps.push_back(step);
  }
  return Glob(std::string(pattern), std::move(steps));
}

// Greedy matching that, on a mismatch, lets only the most recent star take one
// more byte: earlier stars never need to be revisited, so no input is exponential.
bool Glob::matches(std::string_view label) const {
  std::size_t step = 0;
  std::size_t at = 0;
  std::optional<std::size_t> star_step;
  std::size_t star_at = 0;
  while (at < label.size()) {
    if (step < steps_.size() && steps_[step].any_run) {
      star_step = step++;
      star_at = at;
    } else if (step < steps_.size() && steps_[step].bytes.test(byte_at(label, at))) {
      ++step;
      ++at;
    } else if (star_step) {
      step = *star_step + 1;
      at = ++star_at;
    } else {
      return false;
    }
  }
  while (step < steps_.size() && steps_[step].any_run) ++step;
  return step == steps_.size();
}

}  // namespace util
