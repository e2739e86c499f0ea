#pragma once
// The window system reports a window's frame after every configure, changed
// or not; the shell hears of a resize only when the size changed and of a
// move only when the position did.

#include "shell/geometry.hpp"

namespace shell::gtk {

struct FrameChange {
  bool resized = false;
  bool moved = false;
};

class FrameTracker {
 public:
  explicit FrameTracker(const Rect& initial) : last_(initial) {}

  FrameChange update(const Rect& frame) {
    const FrameChange change{frame.width != last_.width || frame.height != last_.height,
                             frame.x != last_.x || frame.y != last_.y};
    last_ = frame;
    return change;
  }

 private:
  Rect last_;
};

}  // namespace shell::gtk
