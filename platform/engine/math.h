/*
 * Small arithmetic types and free functions, passed by value and keeping no state between calls,
 * so results depend on the arguments alone. Operators build new values, and the compound forms
 * assign that result back. Blends share one rule: t is clamped to 0..1 unless the name says
 * otherwise, so an overrunning timer rests at the end value. Equality on the float types is exact,
 * member by member; computed scalars are better compared with Mathf::Approximately. Wrapping and
 * ping-pong build on each other, and the scalar blends use the same clamp.
 */
#pragma once

// Value types of the game world: vectors, rotations, colours, rectangles and the scalar helpers
// the game's tweens, camera and light pulses are written with.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pa {

struct Vector2 {
  float x = 0, y = 0;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  float magnitude() const { return std::sqrt(x * x + y * y); }
  constexpr float sqrMagnitude() const { return x * x + y * y; }
  // Divides by the length, so (3, 4) with length 5 becomes (0.6, 0.8). Lengths up to 1e-5 give the
  // zero vector instead of dividing by almost nothing, so callers can't assume a unit-length
  // result.
  Vector2 normalized() const {
    float m = magnitude();
    return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
  }

  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
  static float Distance(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}.magnitude(); }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { return *this = *this + o; }
  Vector2& operator-=(Vector2 o) { return *this = *this - o; }
  friend constexpr bool operator==(Vector2, Vector2) = default;
};
constexpr Vector2 operator*(float s, Vector2 v) {
  return v * s;
}

struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // as the engine widens a 2D point
  // Explicit because it drops z; the widening direction loses nothing and stays implicit.
  constexpr explicit operator Vector2() const { return {x, y}; }

  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 normalized() const {
    float m = magnitude();
    return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{};
  }

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
  }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { return *this = *this + o; }
  Vector3& operator-=(Vector3 o) { return *this = *this - o; }
  friend constexpr bool operator==(Vector3, Vector3) = default;
};
constexpr Vector3 operator*(float s, Vector3 v) {
  return v * s;
}

struct Vector2Int {
  int x = 0, y = 0;
  friend constexpr bool operator==(Vector2Int, Vector2Int) = default;
};

// Unit quaternion. The game only turns about z, but placements keep the full rotation.
struct Quaternion {
  // The default is the no-turn rotation, not all zeros, which would not be a unit quaternion.
  float x = 0, y = 0, z = 0, w = 1;

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  Vector3 eulerAngles() const;

  // Hamilton product, so the order of the operands matters. Two quarter turns about z, each about
  // (0, 0, 0.707, 0.707), give z = 0.5 + 0.5 = 1 and w = 0.5 - 0.5 = 0, a half turn. Nothing
  // renormalizes here, so rounding can build up over long chains.
  constexpr Quaternion operator*(Quaternion o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vector3 operator*(Vector3 v) const;
  // The conjugate, which equals the inverse only while the length is 1.
  constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }
  // Compares components, not rotations: q and its negation turn a vector identically yet are
  // unequal.
  friend constexpr bool operator==(Quaternion, Quaternion) = default;
};

// Colour with float channels 0..1, straight (not premultiplied) alpha.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
  // Blends colour and alpha independently. Fading white to clear() also darkens it, giving (0.5,
  // 0.5, 0.5, 0.5) half-way; to fade alpha only, use a target with the same r, g and b.
  static Color Lerp(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
  }
  friend constexpr bool operator==(Color, Color) = default;
};

// Axis-aligned rectangle: (x, y) is the lower-left corner, y grows upwards.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr Vector2 size() const { return {width, height}; }
  // Half-open: the lower and left edges are inside, the upper and right ones outside, so a point
  // on the border of two adjoining rectangles belongs to one. An empty rectangle contains nothing.
  constexpr bool Contains(Vector2 p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
  friend constexpr bool operator==(Rect, Rect) = default;
};

// World-space box of a collider.
struct Bounds {
  Vector3 center;
  Vector3 size;

  constexpr Vector3 extents() const { return size * 0.5f; }
  constexpr Vector3 min() const { return center - extents(); }
  constexpr Vector3 max() const { return center + extents(); }
};

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
// Needs lo <= hi, as std::clamp is undefined otherwise.
inline float Clamp(float v, float lo, float hi) {
  return std::clamp(v, lo, hi);
}
inline int Clamp(int v, int lo, int hi) {
  return std::clamp(v, lo, hi);
}
inline float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
inline float LerpUnclamped(float a, float b, float t) {
  return a + (b - a) * t;
}
// Also works for a falling range: (10, 0, 2.5) gives -7.5 / -10 = 0.75. Equal ends return 0 to
// avoid dividing by zero.
inline float InverseLerp(float a, float b, float v) {
  return a != b ? Clamp01((v - a) / (b - a)) : 0;
}
// t wrapped into [0, length).
inline float Repeat(float t, float length) {
  // Floor, unlike truncation, wraps negatives upwards: t = -1 with length 5 gives -1 + 5 = 4. The
  // clamp catches rounding, and a tiny negative t can round to length itself. Length must be
  // positive.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}
// Goes 0 -> length -> 0 as t grows by 2 * length.
inline float PingPong(float t, float length) {
  // With length 3, t = 4 wraps within 6 to 4, then 3 - |4 - 3| = 2, on the way back down.
  t = Repeat(t, length * 2);
  return length - std::fabs(t - length);
}
// Returns target itself once within reach, so repeated steps land exactly: 0 towards 10 by 3 goes
// 3, 6, 9, 10.
inline float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
// The tolerance grows with the larger magnitude, about 0.001 at 1000, and never falls below 1e-6,
// so values near zero can still match.
inline bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}
// Rounds down for negatives too: -0.5 gives -1, where a bare cast gives 0.
inline int FloorToInt(float v) {
  return static_cast<int>(std::floor(v));
}
// Under the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
inline int RoundToInt(float v) {
  return static_cast<int>(std::nearbyint(v));
}
}  // namespace Mathf

}  // namespace pa
