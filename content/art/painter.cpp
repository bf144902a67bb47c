/*
 * Turns shapes into pixels. Fill, Stroke, Soft and Glow each pick a box, a blend and a small
 * coverage function, and Cover does the work: it takes the coverage at each pixel's centre,
 * multiplies it by the paint's alpha and blends the result into the target. The coverage comes
 * from Shape::At, read as a distance in pixels that is negative inside the shape.
 */
#include "content/art/painter.h"

#include <algorithm>
#include <cmath>

namespace pa::art {
namespace {

uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

float SmoothFade(float d, float softness) {
  if (d <= 0) return 1;
  // Also catches a softness of 0, so the division below is never by zero.
  if (d >= softness) return 0;
  float t = 1 - d / softness;
  return t * t * (3 - 2 * t);
}

}  // namespace

template <typename Coverage>
void Painter::Cover(const Box& bounds, const Paint& paint, Blend blend, Coverage coverage) {
  // The box is widened to take in the antialiased edge, which reaches half a pixel outside the
  // shape, and cut to the image, so that Pixel is asked only for positions that exist.
  int x0 = std::max(0, static_cast<int>(std::floor(bounds.left)) - 1);
  int y0 = std::max(0, static_cast<int>(std::floor(bounds.top)) - 1);
  int x1 = std::min(target_.Width(), static_cast<int>(std::ceil(bounds.right)) + 2);
  int y1 = std::min(target_.Height(), static_cast<int>(std::ceil(bounds.bottom)) + 2);
  for (int y = y0; y < y1; ++y) {
    float cy = y + 0.5f;
    for (int x = x0; x < x1; ++x) {
      float cx = x + 0.5f;
      float cover = coverage(cx, cy);
      if (cover <= 0) continue;
      Color src = paint.At(cx, cy);
      float sa = src.a * std::min(cover, 1.0f);
      if (sa <= 0) continue;
      uint8_t* px = target_.Pixel(x, y);
      float da = px[3] / 255.0f;
      float dr = px[0] / 255.0f, dg = px[1] / 255.0f, db = px[2] / 255.0f;
      if (blend == Blend::kAdd) {
        // Light adds to colour and makes the pixel at least as opaque as the light.
        float oa = std::max(da, sa);
        // Channels are stored unmultiplied, so the sum of old and new light is divided by the new
        // alpha: light of alpha 0.5 on an empty pixel keeps its full colour at alpha 0.5. ToByte
        // caps sums above 1.
        float k = oa > 0 ? sa / oa : 0;
        px[0] = ToByte(dr * (da / std::max(oa, 1e-6f)) + src.r * k);
        px[1] = ToByte(dg * (da / std::max(oa, 1e-6f)) + src.g * k);
        px[2] = ToByte(db * (da / std::max(oa, 1e-6f)) + src.b * k);
        px[3] = ToByte(oa);
        continue;
      }
      // Source over destination for straight alpha: an opaque pixel stays opaque and takes the
      // share sa of the new colour.
      float oa = sa + da * (1 - sa);
      if (oa <= 0) continue;
      float kd = da * (1 - sa) / oa, ks = sa / oa;
      px[0] = ToByte(src.r * ks + dr * kd);
      px[1] = ToByte(src.g * ks + dg * kd);
      px[2] = ToByte(src.b * ks + db * kd);
      px[3] = ToByte(oa);
    }
  }
}

void Painter::Fill(const Shape& shape, const Paint& paint) {
  // A pixel centre right on the edge gets half coverage, one half a pixel inside gets all of it
  // and one half a pixel outside none.
  Cover(shape.Bounds(), paint, Blend::kOver,
        [&](float x, float y) { return std::clamp(0.5f - shape.At(x, y), 0.0f, 1.0f); });
}

void Painter::Stroke(const Shape& shape, float width, const Paint& paint) {
  float half = width * 0.5f;
  const Box& b = shape.Bounds();
  Cover({b.left - half, b.top - half, b.right + half, b.bottom + half}, paint, Blend::kOver,
        [&](float x, float y) {
          return std::clamp(0.5f - (std::fabs(shape.At(x, y)) - half), 0.0f, 1.0f);
        });
}

void Painter::FillOutlined(const Shape& shape, const Paint& paint, Color outline,
                           float outline_width) {
  // The outline lies wholly outside the shape, and the ink continues beneath the fill, so the
  // fill's soft edge blends with ink and not with the background.
  Fill(shape.Grow(outline_width), outline);
  Fill(shape, paint);
}

void Painter::Soft(const Shape& shape, Color color, float softness) {
  const Box& b = shape.Bounds();
  Cover({b.left - softness, b.top - softness, b.right + softness, b.bottom + softness}, color,
        Blend::kOver, [&](float x, float y) { return SmoothFade(shape.At(x, y), softness); });
}

void Painter::Glow(const Shape& shape, Color color, float softness) {
  const Box& b = shape.Bounds();
  Cover({b.left - softness, b.top - softness, b.right + softness, b.bottom + softness}, color,
        Blend::kAdd, [&](float x, float y) { return SmoothFade(shape.At(x, y), softness); });
}

}  // namespace pa::art
