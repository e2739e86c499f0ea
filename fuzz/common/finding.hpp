#pragma once
// A target's own check failed: says what on standard error, in a form
// scripts/fuzz picks out, and ends the run so libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ume::fuzz {

[[noreturn]] inline void report_finding(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  std::abort();
}

}  // namespace ume::fuzz
