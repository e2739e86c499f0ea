/*
 * Table test of clamp_to_work_area: a requested popup position is moved so that a window of the
 * given size stays inside a work area, with the left and top edges winning when the window is
 * larger than the area.
 */
#include "lib/popup_position.hpp"

#include <gtest/gtest.h>

namespace ume {
namespace {

using shell::Position;
using shell::Rect;
using shell::Size;

struct Row {
  const char* what;
  Rect work_area;
  Position requested;
  Size size;
  Position expected;
};

// Its right edge is 1440 and its bottom edge 25 + 875 = 900: a 500x600 popup fits at x up to 940
// and y up to 300.
constexpr Rect kBelowMenuBar{0, 25, 1440, 875};
// A screen left of the primary one, as multi-monitor layouts place it.
constexpr Rect kLeftScreen{-1920, 0, 1920, 1050};

// E.g. left-screen bottom: y 900 becomes 1050 - 600 = 450; off its right edge, x -100 becomes 0 -
// 500 = -500.
const Row kRows[] = {
    {"inside stays", kBelowMenuBar, {100, 200}, {500, 600}, {100, 200}},
    {"touching the bottom-right corner stays", kBelowMenuBar, {940, 300}, {500, 600}, {940, 300}},
    {"off the left edge", kBelowMenuBar, {-50, 200}, {500, 600}, {0, 200}},
    {"under the menu bar", kBelowMenuBar, {100, 0}, {500, 600}, {100, 25}},
    {"off the right edge", kBelowMenuBar, {1200, 200}, {500, 600}, {940, 200}},
    {"off the bottom edge", kBelowMenuBar, {100, 500}, {500, 600}, {100, 300}},
    {"off two edges", kBelowMenuBar, {3000, -400}, {500, 600}, {940, 25}},
    {"wider than the work area: left edge", kBelowMenuBar, {300, 100}, {2000, 600}, {0, 100}},
    {"taller than the work area: top edge", kBelowMenuBar, {100, 300}, {500, 1000}, {100, 25}},
    {"fractional values kept", kBelowMenuBar, {10.5, 30.25}, {400.5, 300}, {10.5, 30.25}},
    {"negative work area, inside", kLeftScreen, {-1800, 10}, {500, 600}, {-1800, 10}},
    {"negative work area, off its right edge", kLeftScreen, {-100, 10}, {500, 600}, {-500, 10}},
    {"negative work area, off its left edge", kLeftScreen, {-2500, 900}, {500, 600}, {-1920, 450}},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.what; }

class PopupPosition : public ::testing::TestWithParam<Row> {};

TEST_P(PopupPosition, StaysInsideTheWorkArea) {
  const Row& row = GetParam();
  EXPECT_EQ(clamp_to_work_area(row.requested, row.size, row.work_area), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, PopupPosition, ::testing::ValuesIn(kRows));

}  // namespace
}  // namespace ume
