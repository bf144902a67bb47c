#pragma once

#include "content/art/color.h"
#include "content/art/shape.h"

namespace pa::art {

// What a shape is filled with: one colour or a two-stop gradient.
class Paint {
 public:
  Paint(Color color) : kind_(Kind::kSolid), from_(color), to_(color) {}  // NOLINT: a colour paints

  // From `from` at point `a` to `to` at point `b`, constant across the line between them.
  static Paint Linear(Point a, Color from, Point b, Color to);
  // From `inner` at `center` to `outer` at `radius` and beyond.
  static Paint Radial(Point center, float radius, Color inner, Color outer);

  Color At(float x, float y) const;

 private:
  enum class Kind { kSolid, kLinear, kRadial };
  Paint(Kind kind, Color from, Color to) : kind_(kind), from_(from), to_(to) {}

  Kind kind_;
  Color from_, to_;
  Point origin_{};
  float dx_ = 0, dy_ = 0, inverse_ = 0;
};

}  // namespace pa::art
