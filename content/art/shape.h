#pragma once

#include <functional>
#include <vector>

namespace pa::art {

struct Point {
  float x = 0, y = 0;
};

struct Box {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// A shape is its signed distance in pixels (negative inside) and a box that holds it. Every
// drawing operation is a rule on that distance, which is what makes edges anti-aliased,
// outlines even and glows soft without special cases per shape.
class Shape {
 public:
  using Distance = std::function<float(float x, float y)>;

  Shape(Distance distance, Box bounds) : distance_(std::move(distance)), bounds_(bounds) {}

  float At(float x, float y) const { return distance_(x, y); }
  const Box& Bounds() const { return bounds_; }

  // The shape grown by `amount` pixels on every side (shrunk when negative).
  Shape Grow(float amount) const;
  Shape Moved(float dx, float dy) const;

 private:
  Distance distance_;
  Box bounds_;
};

Shape Circle(Point center, float radius);
Shape Ellipse(Point center, float radius_x, float radius_y);
Shape RoundRect(float left, float top, float width, float height, float radius);
// Any simple polygon, either winding.
Shape Polygon(std::vector<Point> points);
// A line of the given width with round ends.
Shape Line(Point from, Point to, float width);
// A ring between `radius - width / 2` and `radius + width / 2`.
Shape Ring(Point center, float radius, float width);

Shape Union(const Shape& a, const Shape& b);
// The part of `a` outside `b`.
Shape Subtract(const Shape& a, const Shape& b);
Shape Intersect(const Shape& a, const Shape& b);

// Points of `points` turned by `radians` (clockwise on screen, y pointing down) round `pivot`.
std::vector<Point> Rotated(std::vector<Point> points, Point pivot, float radians);

}  // namespace pa::art
