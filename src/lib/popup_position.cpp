#include "lib/popup_position.hpp"

#include <algorithm>

namespace ume {

namespace {

// Raised to at least `low`, then lowered to at most the larger of `low` and `high`.
double clamp_between(double value, double low, double high) {
  return std::min(std::max(value, low), std::max(low, high));
}

}  // namespace

shell::Position clamp_to_work_area(shell::Position requested, shell::Size size,
                                   const shell::Rect& work_area) {
  // The shell's work areas are logical already: no scale factor to divide by.
  return {clamp_between(requested.x, work_area.x, work_area.x + work_area.width - size.width),
          clamp_between(requested.y, work_area.y, work_area.y + work_area.height - size.height)};
}

}  // namespace ume
