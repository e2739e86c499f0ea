#pragma once
// Where a sign-in popup goes on screen: its requested position, moved so that
// the popup lies inside the monitor's work area. Pure.

#include "shell/geometry.hpp"

namespace ume {

// All in logical pixels. A popup wider or taller than the work area goes to
// its left or top edge.
shell::Position clamp_to_work_area(shell::Position requested, shell::Size size,
                                   const shell::Rect& work_area);

}  // namespace ume
