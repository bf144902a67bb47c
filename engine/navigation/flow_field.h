#pragma once

// Distances to one destination from every cell of a grid, and for every cell the farthest
// cell on its way there that is in clear sight (any-angle, as Theta* finds it), so agents walk
// straight lines and bend only at corners. One field serves every agent that walks to the
// same destination cell; an agent's step is a look-up.

#include <cstdint>
#include <vector>

#include "engine/navigation/nav_grid.h"

namespace pa::nav {

class FlowField {
 public:
  static constexpr std::uint32_t kUnreachable = 0xffffffffu;

  // The destination is the walkable cell nearest `target` (a target on a wall or just off
  // the area is taken to the closest floor within a few cells); none leaves every cell
  // unreachable.
  void Build(const NavGrid& grid, Vector2 target);

  int goalCell() const { return goal_; }
  // Where agents walking to `target` stop: the target itself when it lies in the goal cell,
  // else the goal cell's centre.
  Vector2 GoalPoint(const NavGrid& grid, Vector2 target) const;
  std::uint32_t DistanceAt(int cell) const {
    return cell >= 0 && cell < static_cast<int>(dist_.size())
               ? dist_[static_cast<std::size_t>(cell)]
               : kUnreachable;
  }
  // The neighbour one step closer to the goal; -1 when there is none (at the goal, or cut
  // off from it). A cell off the field (a wall an agent was pushed into) steps to its
  // nearest floor neighbour.
  int Downhill(const NavGrid& grid, int cell) const;

  // Unit heading for an agent at `from` walking to `goal` (a GoalPoint), or zero when the goal
  // cannot be reached from there.
  Vector2 Heading(const NavGrid& grid, Vector2 from, Vector2 goal) const;

 private:
  int goal_ = -1;
  std::vector<std::uint32_t> dist_;
  std::vector<std::int32_t> aim_;       // per cell: the cell it walks straight at
  std::vector<std::uint32_t> settled_;  // cells in the order their distance became final
  std::vector<std::uint32_t> buckets_[8];
};

// Whether the straight segment stays on walkable cells.
bool ClearLine(const NavGrid& grid, Vector2 a, Vector2 b);

}  // namespace pa::nav
