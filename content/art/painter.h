#pragma once

#include "content/art/image.h"
#include "content/art/paint.h"
#include "content/art/shape.h"

namespace pa::art {

// Draws shapes onto an image with "over" blending. Coverage comes from the signed distance at
// each pixel centre, so every edge is anti-aliased over one pixel.
class Painter {
 public:
  explicit Painter(Image& target) : target_(target) {}

  void Fill(const Shape& shape, const Paint& paint);
  // A band of `width` pixels centred on the shape's edge.
  void Stroke(const Shape& shape, float width, const Paint& paint);
  // The cartoon look: a dark rim of `outline` pixels outside the shape, then the fill.
  void FillOutlined(const Shape& shape, const Paint& paint, Color outline, float outline_width);
  // A blurred copy fading to nothing over `softness` pixels outside the shape: drop shadows
  // (dark, offset) and glows (bright, centred).
  void Soft(const Shape& shape, Color color, float softness);
  // Adds light instead of covering: sparks and glows on effects.
  void Glow(const Shape& shape, Color color, float softness);

 private:
  enum class Blend { kOver, kAdd };
  template <typename Coverage>
  void Cover(const Box& bounds, const Paint& paint, Blend blend, Coverage coverage);

  Image& target_;
};

}  // namespace pa::art
