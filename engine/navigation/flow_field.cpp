#include "engine/navigation/flow_field.h"

#include <cmath>

namespace pa::nav {

namespace {
// Step costs in fifths of a cell: 7 / 5 is close to the diagonal's sqrt(2).
constexpr std::uint32_t kStraight = 5, kDiagonal = 7;
constexpr int kDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
constexpr int kDy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
// How far a goal on a wall is carried to the floor, in cells.
constexpr int kGoalReach = 3;

// The neighbour in direction k, or -1 off the grid or when a diagonal would cut a wall's
// corner.
int Neighbour(const NavGrid& g, int cell, int k) {
  const int i = cell % g.width() + kDx[k], j = cell / g.width() + kDy[k];
  if (i < 0 || j < 0 || i >= g.width() || j >= g.height()) return -1;
  if (k >= 4 && (!g.Walkable(j * g.width() + cell % g.width()) ||
                 !g.Walkable((cell / g.width()) * g.width() + i)))
    return -1;
  return j * g.width() + i;
}

int NearestFloor(const NavGrid& g, Vector2 p) {
  int best = -1;
  float bestSq = 0;
  const float reach = static_cast<float>(kGoalReach) * g.cellSize();
  for (int dj = -kGoalReach; dj <= kGoalReach; ++dj)
    for (int di = -kGoalReach; di <= kGoalReach; ++di) {
      const Vector2 q{p.x + static_cast<float>(di) * g.cellSize(),
                      p.y + static_cast<float>(dj) * g.cellSize()};
      const int c = g.CellAt(q);
      if (!g.Walkable(c)) continue;
      const float d = (g.CenterOf(c) - p).sqrMagnitude();
      if (d <= reach * reach && (best < 0 || d < bestSq)) best = c, bestSq = d;
    }
  return best;
}
}  // namespace

void FlowField::Build(const NavGrid& grid, Vector2 target) {
  dist_.assign(static_cast<std::size_t>(grid.cellCount()), kUnreachable);
  aim_.assign(static_cast<std::size_t>(grid.cellCount()), -1);
  settled_.clear();
  const int start = grid.CellAt(target);
  goal_ = grid.Walkable(start) ? start : NearestFloor(grid, target);
  if (goal_ < 0) return;
  // Dial's algorithm: with step costs below 8, eight buckets in a ring hold every open cell.
  for (auto& b : buckets_)
    b.clear();
  dist_[static_cast<std::size_t>(goal_)] = 0;
  buckets_[0].push_back(static_cast<std::uint32_t>(goal_));
  std::size_t open = 1;
  for (std::uint32_t d = 0; open > 0; ++d) {
    auto& bucket = buckets_[d & 7];
    for (std::size_t n = 0; n < bucket.size(); ++n) {
      const int cell = static_cast<int>(bucket[n]);
      --open;
      if (dist_[static_cast<std::size_t>(cell)] != d) continue;  // reached cheaper since
      if (aim_[static_cast<std::size_t>(cell)] != -2) {
        aim_[static_cast<std::size_t>(cell)] = -2;  // settled once
        settled_.push_back(static_cast<std::uint32_t>(cell));
      }
      for (int k = 0; k < 8; ++k) {
        const int next = Neighbour(grid, cell, k);
        if (next < 0 || !grid.Walkable(next)) continue;
        const std::uint32_t nd = d + (k < 4 ? kStraight : kDiagonal);
        auto& slot = dist_[static_cast<std::size_t>(next)];
        if (nd >= slot) continue;
        slot = nd;
        buckets_[nd & 7].push_back(static_cast<std::uint32_t>(next));
        ++open;
      }
    }
    bucket.clear();
  }
  // Parents settle before their children: each cell aims where its downhill neighbour aims
  // when that is in sight, else at the neighbour itself.
  const Vector2 goalCentre = grid.CenterOf(goal_);
  aim_[static_cast<std::size_t>(goal_)] = goal_;
  for (std::size_t n = 1; n < settled_.size(); ++n) {
    const int cell = static_cast<int>(settled_[n]);
    const int parent = Downhill(grid, cell);
    const int far = aim_[static_cast<std::size_t>(parent)];
    const Vector2 from = grid.CenterOf(cell);
    aim_[static_cast<std::size_t>(cell)] =
        ClearLine(grid, from, far == goal_ ? goalCentre : grid.CenterOf(far)) ? far : parent;
  }
}

int FlowField::Downhill(const NavGrid& grid, int cell) const {
  if (cell < 0 || cell == goal_) return -1;
  const bool onField = DistanceAt(cell) != kUnreachable;
  int best = -1;
  std::uint32_t bestDist = onField ? DistanceAt(cell) : kUnreachable;
  for (int k = 0; k < 8; ++k) {
    // Off the field any floor neighbour will do, corners included.
    const int next = onField ? Neighbour(grid, cell, k) : [&] {
      const int i = cell % grid.width() + kDx[k], j = cell / grid.width() + kDy[k];
      return i < 0 || j < 0 || i >= grid.width() || j >= grid.height() ? -1 : j * grid.width() + i;
    }();
    if (next < 0) continue;
    const std::uint32_t d = DistanceAt(next);
    if (d < bestDist) best = next, bestDist = d;
  }
  return best;
}

Vector2 FlowField::GoalPoint(const NavGrid& grid, Vector2 target) const {
  return goal_ >= 0 && grid.CellAt(target) != goal_ ? grid.CenterOf(goal_) : target;
}

Vector2 FlowField::Heading(const NavGrid& grid, Vector2 from, Vector2 goal) const {
  if (goal_ < 0) return {};
  const int cell = grid.CellAt(from);
  if (cell == goal_) return (goal - from).normalized();
  if (DistanceAt(cell) == kUnreachable) {
    const int step = Downhill(grid, cell);
    return step < 0 ? Vector2{} : (grid.CenterOf(step) - from).normalized();
  }
  const int aim = aim_[static_cast<std::size_t>(cell)];
  return ((aim == goal_ ? goal : grid.CenterOf(aim)) - from).normalized();
}

// Walks the cells the segment crosses (Amanatides and Woo); a segment through a corner
// point counts both cells beside it.
bool ClearLine(const NavGrid& grid, Vector2 a, Vector2 b) {
  if (!grid.bounded()) return true;
  const Rect area = grid.area();
  const float size = grid.cellSize();
  const float ax = (a.x - area.x) / size, ay = (a.y - area.y) / size;
  const float bx = (b.x - area.x) / size, by = (b.y - area.y) / size;
  int i = static_cast<int>(std::floor(ax)), j = static_cast<int>(std::floor(ay));
  const int bi = static_cast<int>(std::floor(bx)), bj = static_cast<int>(std::floor(by));
  auto open = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < grid.width() && y < grid.height() &&
           grid.Walkable(y * grid.width() + x);
  };
  if (!open(i, j)) return false;
  const float dx = bx - ax, dy = by - ay;
  const int si = dx > 0 ? 1 : -1, sj = dy > 0 ? 1 : -1;
  const float inf = 1e30f;
  const float tdx = dx != 0 ? std::fabs(1 / dx) : inf, tdy = dy != 0 ? std::fabs(1 / dy) : inf;
  float tx = dx != 0
                 ? (dx > 0 ? (static_cast<float>(i) + 1 - ax) : (ax - static_cast<float>(i))) * tdx
                 : inf;
  float ty = dy != 0
                 ? (dy > 0 ? (static_cast<float>(j) + 1 - ay) : (ay - static_cast<float>(j))) * tdy
                 : inf;
  while (i != bi || j != bj) {
    if (std::fabs(tx - ty) < 1e-6f) {
      if (!open(i + si, j) || !open(i, j + sj)) return false;
      i += si, j += sj, tx += tdx, ty += tdy;
    } else if (tx < ty) {
      i += si, tx += tdx;
    } else {
      j += sj, ty += tdy;
    }
    if (!open(i, j)) return false;
    if (tx > 1 && ty > 1) break;
  }
  return true;
}

}  // namespace pa::nav
