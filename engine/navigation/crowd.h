#pragma once

// Local avoidance: bodies that overlap push each other apart. Neighbours are found once per
// step through a flat grid of cells over the crowd, its bodies sorted by cell, so the cost
// grows with the crowd, not its square nor the map.

#include <cstdint>
#include <vector>

#include "platform/engine/math.h"

namespace pa::nav {

class Crowd {
 public:
  struct Body {
    Vector2 position;
    float radius = 0;
  };

  // Filled by the caller, then read by Update.
  std::vector<Body>& bodies() { return bodies_; }

  // Finds every pair of bodies within `slack` of touching, and for each body the displacement
  // that takes it out of half of every overlap (its neighbour takes the other half). Bodies
  // on the same point part along a fixed direction per pair, so a stack always comes apart.
  void Update(float slack);

  const std::vector<Vector2>& push() const { return push_; }
  // The bodies near body i found by the last Update.
  const std::uint32_t* NeighboursBegin(std::size_t i) const { return &near_[nearStart_[i]]; }
  const std::uint32_t* NeighboursEnd(std::size_t i) const { return &near_[0] + nearStart_[i + 1]; }

 private:
  void SortByCell(float reach);
  void Meet(std::uint32_t p, std::uint32_t q, float slack);

  std::vector<Body> bodies_;
  int cols_ = 0, rows_ = 0;
  std::vector<std::uint32_t> start_;   // per cell: first index into order_
  std::vector<std::uint32_t> order_;   // body indices grouped by cell
  std::vector<std::uint32_t> cellOf_;  // per body
  std::vector<std::uint32_t> fill_;
  std::vector<Body> sorted_;  // the bodies in cell order, read in runs by the search
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs_;
  std::vector<std::uint32_t> nearStart_;  // per body: first index into near_
  std::vector<std::uint32_t> near_;
  std::vector<Vector2> push_;
};

}  // namespace pa::nav
