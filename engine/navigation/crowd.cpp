#include "engine/navigation/crowd.h"

#include <algorithm>
#include <cmath>

namespace pa::nav {

void Crowd::SortByCell(float reach) {
  const std::size_t n = bodies_.size();
  Vector2 lo = bodies_[0].position, hi = lo;
  for (const Body& b : bodies_) {
    lo = {std::min(lo.x, b.position.x), std::min(lo.y, b.position.y)};
    hi = {std::max(hi.x, b.position.x), std::max(hi.y, b.position.y)};
  }
  // A crowd spread thin gets wider cells, so the grid never holds many more cells than bodies.
  const double most = 4.0 * static_cast<double>(n) + 16;
  double cell = reach, cols = 1, rows = 1;
  for (int widen = 0; widen < 64; ++widen, cell *= 2) {
    cols = std::floor((hi.x - lo.x) / cell) + 1;
    rows = std::floor((hi.y - lo.y) / cell) + 1;
    if (cols * rows <= most) break;
  }
  if (!(cols * rows <= most)) cols = rows = 1, cell = 1;  // positions past any sense: one cell
  cols_ = static_cast<int>(cols);
  rows_ = static_cast<int>(rows);
  auto index = [&](float v, float from, int count) {
    return std::clamp(static_cast<int>((v - from) / cell), 0, count - 1);
  };
  const std::size_t cells = static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_);
  start_.assign(cells + 1, 0);
  cellOf_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Vector2 p = bodies_[i].position;
    cellOf_[i] =
        static_cast<std::uint32_t>(index(p.x, lo.x, cols_) + index(p.y, lo.y, rows_) * cols_);
    ++start_[cellOf_[i] + 1];
  }
  for (std::size_t c = 0; c < cells; ++c)
    start_[c + 1] += start_[c];
  // Counting sort of the bodies by cell.
  fill_.assign(start_.begin(), start_.end() - 1);
  order_.resize(n);
  sorted_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t k = fill_[cellOf_[i]]++;
    order_[k] = static_cast<std::uint32_t>(i);
    sorted_[k] = bodies_[i];
  }
}

// Sorted bodies p and q: a pair if within reach, pushed apart if overlapping.
void Crowd::Meet(std::uint32_t p, std::uint32_t q, float slack) {
  std::uint32_t i = order_[p], j = order_[q];
  if (i > j) std::swap(i, j), std::swap(p, q);
  const Body& a = sorted_[p];
  const Body& b = sorted_[q];
  const Vector2 d = a.position - b.position;
  const float touch = a.radius + b.radius;
  const float sq = d.sqrMagnitude();
  if (sq >= (touch + slack) * (touch + slack)) return;
  pairs_.emplace_back(i, j);
  if (sq >= touch * touch) return;
  const float dist = std::sqrt(sq);
  const float angle = static_cast<float>((i * 7 + j * 13) % 64) * (Mathf::PI / 32);
  const Vector2 dir = dist > 1e-4f ? d / dist : Vector2{std::cos(angle), std::sin(angle)};
  const Vector2 half = dir * ((touch - dist) * 0.5f);
  push_[i] += half;
  push_[j] -= half;
}

void Crowd::Update(float slack) {
  const std::size_t n = bodies_.size();
  push_.assign(n, Vector2{});
  pairs_.clear();
  if (n > 0) {
    float widest = 0;
    for (const Body& b : bodies_)
      widest = std::max(widest, b.radius);
    // Bodies within reach of each other are at most one cell apart.
    SortByCell(2 * widest + slack + 1e-3f);
    // Each pair once: a cell with itself and with the four of its neighbours that come after.
    constexpr int kAfter[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (int cy = 0; cy < rows_; ++cy)
      for (int cx = 0; cx < cols_; ++cx) {
        const std::uint32_t c = static_cast<std::uint32_t>(cx + cy * cols_);
        for (std::uint32_t p = start_[c]; p < start_[c + 1]; ++p) {
          for (std::uint32_t q = p + 1; q < start_[c + 1]; ++q)
            Meet(p, q, slack);
          for (const auto& [dx, dy] : kAfter) {
            const int ox = cx + dx, oy = cy + dy;
            if (ox < 0 || ox >= cols_ || oy >= rows_) continue;
            const std::uint32_t o = static_cast<std::uint32_t>(ox + oy * cols_);
            for (std::uint32_t q = start_[o]; q < start_[o + 1]; ++q)
              Meet(p, q, slack);
          }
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
