#pragma once
// Exceptions never cross into GTK or WebKit: every C callback runs its body
// through `guarded`, which reports what escaped and gives a safe answer.

#include <cstdio>
#include <exception>
#include <utility>

namespace shell::gtk {

template <class Result, class Body>
Result guarded(const char* where, Result fallback, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s failed: %s\n", where, error.what());
  } catch (...) {
    std::fprintf(stderr, "%s failed\n", where);
  }
  return fallback;
}

template <class Body>
void guarded(const char* where, Body&& body) {
  guarded(where, 0, [&] {
    std::forward<Body>(body)();
    return 0;
  });
}

}  // namespace shell::gtk
