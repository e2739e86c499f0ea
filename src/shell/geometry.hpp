#pragma once
// Logical-pixel geometry shared by the shell and its backends.

#include <string>

namespace shell {

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Position {
  double x = 0;
  double y = 0;
  bool operator==(const Position&) const = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

struct Monitor {
  std::string name;
  Rect bounds;
  Rect work_area;  // without panels and docks
  double scale_factor = 1;
};

}  // namespace shell
