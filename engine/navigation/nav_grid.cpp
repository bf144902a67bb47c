/*
 * Turns wall boxes into a row-major array of blocked cells and converts between world points and
 * cell indices. The constructor marks the cells once; the conversions share its origin, cell size
 * and j * width_ + i numbering.
 */
#include "engine/navigation/nav_grid.h"

#include <algorithm>
#include <cmath>

namespace pa::nav {

NavGrid::NavGrid(Rect area, float cellSize, float inflate, const std::vector<Rect>& walls)
    : area_(area), cellSize_(std::max(cellSize, 0.01f)) {
  // Rounded up so the far edge is covered: width 10 with cells of 3 gives 4 columns. An empty area
  // still gets one.
  width_ = std::max(1, static_cast<int>(std::ceil(area.width / cellSize_)));
  height_ = std::max(1, static_cast<int>(std::ceil(area.height / cellSize_)));
  wall_.assign(static_cast<std::size_t>(width_) * height_, 0);
  for (const Rect& w : walls) {
    // Cells whose centre lies in the grown box: centre of column i is x0 + (i + 0.5) * size.
    const float x0 = w.xMin() - inflate, x1 = w.xMax() + inflate;
    const float y0 = w.yMin() - inflate, y1 = w.yMax() + inflate;
    // With origin 0 and size 1, a grown box from 1.2 to 3.6 marks columns 1 to 3, centres 1.5 to
    // 3.5. A box outside the area leaves an empty range.
    const int i0 = std::max(0, static_cast<int>(std::ceil((x0 - area.x) / cellSize_ - 0.5f)));
    const int i1 =
        std::min(width_ - 1, static_cast<int>(std::floor((x1 - area.x) / cellSize_ - 0.5f)));
    const int j0 = std::max(0, static_cast<int>(std::ceil((y0 - area.y) / cellSize_ - 0.5f)));
    const int j1 =
        std::min(height_ - 1, static_cast<int>(std::floor((y1 - area.y) / cellSize_ - 0.5f)));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i)
        wall_[static_cast<std::size_t>(j * width_ + i)] = 1;
  }
}

int NavGrid::CellAt(Vector2 p) const {
  if (!bounded()) return -1;
  // A bare cast would round -0.5 up to column 0 instead of off the grid.
  const int i = static_cast<int>(std::floor((p.x - area_.x) / cellSize_));
  const int j = static_cast<int>(std::floor((p.y - area_.y) / cellSize_));
  if (i < 0 || j < 0 || i >= width_ || j >= height_) return -1;
  return j * width_ + i;
}

Vector2 NavGrid::CenterOf(int cell) const {
  const int i = cell % width_, j = cell / width_;
  return {area_.x + (static_cast<float>(i) + 0.5f) * cellSize_,
          area_.y + (static_cast<float>(j) + 0.5f) * cellSize_};
}

}  // namespace pa::nav
