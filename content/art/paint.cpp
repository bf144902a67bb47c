/*
 * Turns a point into a colour: the factories store a gradient's geometry with the division already
 * done, and At derives a position t from it, clamps it to 0..1 and mixes.
 */
#include "content/art/paint.h"

#include <algorithm>
#include <cmath>

namespace pa::art {
namespace {

inline float Length(float x, float y) {
  return std::sqrt(x * x + y * y);
}

}  // namespace

Paint Paint::Linear(Point a, Color from, Point b, Color to) {
  Paint paint(Kind::kLinear, from, to);
  paint.origin_ = a;
  paint.dx_ = b.x - a.x;
  paint.dy_ = b.y - a.y;
  float len2 = paint.dx_ * paint.dx_ + paint.dy_ * paint.dy_;
  // Coinciding points give 0, so t is 0 and `from` is used everywhere.
  paint.inverse_ = len2 > 0 ? 1.0f / len2 : 0.0f;
  return paint;
}

Paint Paint::Radial(Point center, float radius, Color inner, Color outer) {
  Paint paint(Kind::kRadial, inner, outer);
  paint.origin_ = center;
  paint.inverse_ = radius > 0 ? 1.0f / radius : 0.0f;
  return paint;
}

Color Paint::At(float x, float y) const {
  float t = 0;
  switch (kind_) {
    case Kind::kSolid:
      return from_;
    case Kind::kLinear:
      // Projects the point onto the line from a to b: with a at (0, 10) and b at (0, 50), y 20
      // gives 10 * 40 / 1600 = 0.25.
      t = ((x - origin_.x) * dx_ + (y - origin_.y) * dy_) * inverse_;
      break;
    case Kind::kRadial:
      t = Length(x - origin_.x, y - origin_.y) * inverse_;
      break;
  }
  return Mix(from_, to_, std::clamp(t, 0.0f, 1.0f));
}

}  // namespace pa::art
