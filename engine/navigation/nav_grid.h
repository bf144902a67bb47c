#pragma once

// The walkable cells of a surface: a row-major grid over the surface's area where a cell is a
// wall when its centre lies inside an obstacle box grown by the agents' radius.

#include <cstdint>
#include <vector>

#include "platform/engine/math.h"

namespace pa::nav {

class NavGrid {
 public:
  // An open plane: every point is walkable and nothing is walled.
  NavGrid() = default;
  NavGrid(Rect area, float cellSize, float inflate, const std::vector<Rect>& walls);

  bool bounded() const { return width_ > 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  int cellCount() const { return width_ * height_; }
  float cellSize() const { return cellSize_; }
  Rect area() const { return area_; }

  // -1 outside the area.
  int CellAt(Vector2 p) const;
  Vector2 CenterOf(int cell) const;
  bool Walkable(int cell) const { return cell >= 0 && !wall_[static_cast<std::size_t>(cell)]; }
  // Unbounded grids walk everywhere.
  bool WalkableAt(Vector2 p) const { return !bounded() || Walkable(CellAt(p)); }

 private:
  Rect area_;
  float cellSize_ = 1;
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> wall_;
};

}  // namespace pa::nav
