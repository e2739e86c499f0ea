#pragma once
// One navigation, up to three moments. The engine asks for its navigation
// decision knowing the navigation's type and whether a user's gesture started
// it, but not which frame navigates. The frame shows later: the web process
// learns it as a network request is about to leave (navigation_wire.hpp), and
// the engine's response decision tells a main frame's document from a
// sub-frame's. So a navigation is let go on at the decision and kept here, and
// the shell's hook is asked once, at the first moment that knows the frame,
// with all of it. What has neither moment is decided at once, frame unknown.
//
// Main thread; no engine type.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "shell/navigation.hpp"

namespace shell::gtk {

enum class DecisionMoment {
  Now,            // no request leaves and no response comes: asked at the decision
  RequestLeaves,  // http and https loads of a new document
  Response,       // documents the engine makes itself: data:, blob:, the shell's asset scheme
};

struct DecisionPoint {
  DecisionMoment moment = DecisionMoment::Now;
  // Only the fragment of the main frame's address changes.
  bool same_document = false;

  bool operator==(const DecisionPoint&) const = default;
};

// When the shell's hook is asked about a navigation to `url`, with the main
// frame at `main_frame_url`.
DecisionPoint decision_point(std::string_view url, std::string_view main_frame_url);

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
  bool holds(std::string_view url) const;
  // The oldest navigation kept for `url`, taken out.
  std::optional<Pending> take(std::string_view url);

  static constexpr std::size_t kLimit = 256;

 private:
  std::deque<std::pair<std::string, Pending>> pending_;
};

}  // namespace shell::gtk
