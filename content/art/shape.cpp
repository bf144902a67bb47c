/*
 * Builds shapes as closures that return a signed distance, each paired with a box for its extent.
 * Primitives work the distance out from coordinates, while the growing, moving and combining
 * operations wrap copies of their inputs and query them for each sample. A result therefore stays
 * usable after its inputs are gone, but each layer of nesting adds calls to every sample.
 */
#include "content/art/shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pa::art {
namespace {

// std::hypot guards against overflow at a cost that dominates drawing; pixel distances never
// come near it.
inline float Length(float x, float y) {
  return std::sqrt(x * x + y * y);
}

Box Expand(Box b, float amount) {
  return {b.left - amount, b.top - amount, b.right + amount, b.bottom + amount};
}

Box Join(Box a, Box b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Projects the point onto a-b and clamps h to the segment, so a point past an end measures to that
// end. With a (0,0), b (10,0) and p (13,4), h is 1.3 clamped to 1 and the distance is Length(3, 4)
// = 5. A zero-length segment takes h = 0, which avoids dividing by zero and measures to a.
float SegmentDistance(float px, float py, Point a, Point b) {
  float bax = b.x - a.x, bay = b.y - a.y;
  float pax = px - a.x, pay = py - a.y;
  float len2 = bax * bax + bay * bay;
  float h = len2 > 0 ? std::clamp((pax * bax + pay * bay) / len2, 0.0f, 1.0f) : 0.0f;
  return Length(pax - bax * h, pay - bay * h);
}

}  // namespace

Shape Shape::Grow(float amount) const {
  auto inner = distance_;
  // Lowering every distance moves the zero contour outwards. A negative amount leaves the box as
  // it was, since it still holds the smaller shape.
  return Shape([inner, amount](float x, float y) { return inner(x, y) - amount; },
               Expand(bounds_, std::max(amount, 0.0f)));
}

Shape Shape::Moved(float dx, float dy) const {
  auto inner = distance_;
  return Shape([inner, dx, dy](float x, float y) { return inner(x - dx, y - dy); },
               {bounds_.left + dx, bounds_.top + dy, bounds_.right + dx, bounds_.bottom + dy});
}

Shape Circle(Point c, float r) {
  return Shape([c, r](float x, float y) { return Length(x - c.x, y - c.y) - r; },
               {c.x - r, c.y - r, c.x + r, c.y + r});
}

Shape Ellipse(Point c, float rx, float ry) {
  // Both radii are divisors below, so they are kept above zero.
  rx = std::max(rx, 0.01f);
  ry = std::max(ry, 0.01f);
  // The first-order estimate k0 (k0 - 1) / k1 is exact on the rim, which is all the edge needs.
  return Shape(
      [c, rx, ry](float x, float y) {
        float px = x - c.x, py = y - c.y;
        float k0 = Length(px / rx, py / ry);
        float k1 = Length(px / (rx * rx), py / (ry * ry));
        // At the centre k0 and k1 both vanish and the estimate would be 0 / 0; the shorter radius
        // is the true depth there.
        if (k1 < 1e-6f) return -std::min(rx, ry);
        return k0 * (k0 - 1) / k1;
      },
      {c.x - rx, c.y - ry, c.x + rx, c.y + ry});
}

Shape RoundRect(float left, float top, float width, float height, float radius) {
  float hx = width * 0.5f, hy = height * 0.5f;
  float cx = left + hx, cy = top + hy;
  // Corner arcs can't exceed half the shorter side: 20 by 10 with radius 36 gets radius 5, a pill.
  // Sizes must not be negative, because clamp needs its upper bound at or above 0.
  radius = std::clamp(radius, 0.0f, std::min(hx, hy));
  return Shape(
      [=](float x, float y) {
        // qx and qy are offsets past the rectangle of corner centres. Beyond it on both axes
        // Length rounds the corner; within it the larger offset picks the nearest side. At the
        // centre of a 20 by 10 box with radius 0 they are -10 and -5, giving -5.
        float qx = std::fabs(x - cx) - hx + radius;
        float qy = std::fabs(y - cy) - hy + radius;
        float outside = Length(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
      },
      {left, top, left + width, top + height});
}

Shape Polygon(std::vector<Point> points) {
  // Starts inside out so that the first point replaces all four sides; with no points that state
  // must not escape, hence the reset below.
  Box bounds{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
  for (const Point& p : points)
    bounds = Join(bounds, {p.x, p.y, p.x, p.y});
  if (points.empty()) bounds = {};
  return Shape(
      [points = std::move(points)](float x, float y) {
        // Fewer than three points enclose nothing, so every sample is reported as far outside.
        if (points.size() < 3) return std::numeric_limits<float>::max();
        float best = std::numeric_limits<float>::max();
        bool inside = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
          const Point& a = points[i];
          const Point& b = points[j];
          best = std::min(best, SegmentDistance(x, y, a, b));
          // Even-odd test: each edge crossed to the right of the sample flips the state. The mixed
          // > comparison counts a shared vertex once and skips horizontal edges, so the division
          // never sees b.y - a.y == 0.
          if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
          }
        }
        return inside ? -best : best;
      },
      bounds);
}

Shape Line(Point from, Point to, float width) {
  float half = width * 0.5f;
  return Shape([=](float x, float y) { return SegmentDistance(x, y, from, to) - half; },
               Expand(Join({from.x, from.y, from.x, from.y}, {to.x, to.y, to.x, to.y}), half));
}

Shape Ring(Point c, float radius, float width) {
  float half = width * 0.5f;
  return Shape(
      [=](float x, float y) { return std::fabs(Length(x - c.x, y - c.y) - radius) - half; },
      Expand({c.x, c.y, c.x, c.y}, radius + half));
}

Shape Union(const Shape& a, const Shape& b) {
  return Shape([a, b](float x, float y) { return std::min(a.At(x, y), b.At(x, y)); },
               Join(a.Bounds(), b.Bounds()));
}

Shape Subtract(const Shape& a, const Shape& b) {
  // Negating b swaps its inside and outside. The result never leaves a, so a's box is enough.
  return Shape([a, b](float x, float y) { return std::max(a.At(x, y), -b.At(x, y)); }, a.Bounds());
}

Shape Intersect(const Shape& a, const Shape& b) {
  const Box& p = a.Bounds();
  const Box& q = b.Bounds();
  // Boxes that do not overlap produce a box with left beyond right or top beyond bottom.
  return Shape([a, b](float x, float y) { return std::max(a.At(x, y), b.At(x, y)); },
               {std::max(p.left, q.left), std::max(p.top, q.top), std::min(p.right, q.right),
                std::min(p.bottom, q.bottom)});
}

std::vector<Point> Rotated(std::vector<Point> points, Point pivot, float radians) {
  float c = std::cos(radians), s = std::sin(radians);
  for (Point& p : points) {
    float dx = p.x - pivot.x, dy = p.y - pivot.y;
    p = {pivot.x + dx * c - dy * s, pivot.y + dx * s + dy * c};
  }
  return points;
}

}  // namespace pa::art
