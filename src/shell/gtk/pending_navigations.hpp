#pragma once
// One navigation, two moments. The engine asks for its navigation decision
// knowing the navigation's type and whether a user's gesture started it, but
// not which frame navigates; the web process learns the frame only as the
// request is about to leave (navigation_wire.hpp). So a navigation that will
// send a request is let go on at the decision and kept here, and the shell's
// hook is asked once, when its request is about to leave, with all of it.
// A navigation that sends no request is decided at once.
//
// Main thread; no engine type.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "shell/navigation.hpp"

namespace shell::gtk {

// Whether the shell's hook is asked when the navigation's request is about to
// leave rather than at the engine's decision: http and https loads of a new
// document. A change of fragment in the main frame's current address sends
// nothing, nor does a load of another scheme (data:, about:, blob:, the
// shell's own).
bool decided_as_request_leaves(std::string_view url, std::string_view main_frame_url);

class PendingNavigations {
 public:
  struct Pending {
    NavigationRequest request;
    // Set when the hook has decided already, at the engine's decision: a
    // request that still follows gets the same verdict.
    std::optional<NavigationVerdict> verdict;
  };

  // Kept under the engine's own spelling of the address, which its request
  // shows again. A navigation whose request never comes (the page started
  // another first) stays until `kLimit` newer ones push it out.
  void add(std::string url, Pending pending);
  // The oldest navigation kept for `url`, taken out.
  std::optional<Pending> take(std::string_view url);

  static constexpr std::size_t kLimit = 256;

 private:
  std::deque<std::pair<std::string, Pending>> pending_;
};

}  // namespace shell::gtk
