#include "engine/navigation/crowd.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace pa::nav {

int Crowd::CellOf(float v) const {
  return static_cast<int>(std::floor(v / cell_));
}

std::uint32_t Crowd::Slot(int cx, int cy) const {
  const auto h =
      static_cast<std::uint32_t>(cx) * 73856093u ^ static_cast<std::uint32_t>(cy) * 19349663u;
  return h & mask_;
}

void Crowd::Hash() {
  const std::size_t n = bodies_.size();
  const std::uint32_t slots = std::bit_ceil(static_cast<std::uint32_t>(2 * n + 1));
  mask_ = slots - 1;
  start_.assign(slots + 1, 0);
  slotOf_.resize(n);
  order_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    slotOf_[i] = Slot(CellOf(bodies_[i].position.x), CellOf(bodies_[i].position.y));
    ++start_[slotOf_[i] + 1];
  }
  for (std::uint32_t s = 0; s < slots; ++s)
    start_[s + 1] += start_[s];
  // Counting sort of the bodies by slot.
  fill_.assign(start_.begin(), start_.end() - 1);
  for (std::size_t i = 0; i < n; ++i)
    order_[fill_[slotOf_[i]]++] = static_cast<std::uint32_t>(i);
}

void Crowd::Update(float slack) {
  const std::size_t n = bodies_.size();
  push_.assign(n, Vector2{});
  pairs_.clear();
  float widest = 0;
  for (const Body& b : bodies_)
    widest = std::max(widest, b.radius);
  // Bodies within reach of each other are at most one cell apart, so a cell and its eight
  // neighbours hold every body a body can reach.
  cell_ = 2 * widest + slack + 1e-3f;
  Hash();
  sorted_.resize(n);
  for (std::size_t k = 0; k < n; ++k)
    sorted_[k] = bodies_[order_[k]];
  for (std::size_t i = 0; i < n; ++i) {
    const Body a = bodies_[i];
    const int cx = CellOf(a.position.x), cy = CellOf(a.position.y);
    // Two neighbouring cells may share a slot; each slot is read once.
    std::uint32_t seen[9];
    int seenCount = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const std::uint32_t s = Slot(cx + dx, cy + dy);
        if (std::find(seen, seen + seenCount, s) != seen + seenCount) continue;
        seen[seenCount++] = s;
        for (std::uint32_t k = start_[s]; k < start_[s + 1]; ++k) {
          const Body& b = sorted_[k];
          const Vector2 d = a.position - b.position;
          const float touch = a.radius + b.radius;
          const float sq = d.sqrMagnitude();
          if (sq >= (touch + slack) * (touch + slack)) continue;
          const std::uint32_t j = order_[k];
          if (j <= i) continue;  // each pair once
          pairs_.emplace_back(static_cast<std::uint32_t>(i), j);
          if (sq >= touch * touch) continue;
          const float dist = std::sqrt(sq);
          const float angle = static_cast<float>((i * 7 + j * 13) % 64) * (Mathf::PI / 32);
          const Vector2 dir = dist > 1e-4f ? d / dist : Vector2{std::cos(angle), std::sin(angle)};
          const Vector2 half = dir * ((touch - dist) * 0.5f);
          push_[i] += half;
          push_[j] -= half;
        }
      }
  }
  // The pairs as neighbour lists.
  nearStart_.assign(n + 1, 0);
  for (const auto& [a, b] : pairs_)
    ++nearStart_[a + 1], ++nearStart_[b + 1];
  for (std::size_t i = 0; i < n; ++i)
    nearStart_[i + 1] += nearStart_[i];
  near_.resize(pairs_.size() * 2 + 1);
  fill_.assign(nearStart_.begin(), nearStart_.end() - 1);
  for (const auto& [a, b] : pairs_)
    near_[fill_[a]++] = b, near_[fill_[b]++] = a;
}

}  // namespace pa::nav
