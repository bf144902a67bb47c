#pragma once

#include <cstdint>
#include <string_view>

#include "content/art/color.h"
#include "content/art/shape.h"

namespace pa::art {

// World sprites are drawn at this many pixels per world unit: sharp on a 1080-pixel-wide phone,
// where the 9-unit-wide view puts 120 screen pixels on one unit.
inline constexpr float kPixelsPerUnit = 128;

// The ink of every outline: a warm near-black reads softer than pure black at phone size.
inline constexpr Color kInk = Rgb(0x2a1f33);
inline constexpr float kOutline = 3.5f;
inline constexpr Color kSkin = Rgb(0xffd7b5);
inline constexpr Color kWhite = Rgb(0xffffff);

// A bright hue for anything numbered (equipment, bosses, icons): neighbouring numbers land far
// apart on the colour wheel.
Color HueFor(uint32_t seed, float saturation = 0.7f, float value = 0.95f);
uint32_t HashName(std::string_view name);

// Local drawing frame: `Map` takes a point in the art's own units (origin at its pivot, y down)
// to image pixels, turned by `angle` and scaled by `scale`.
struct Frame {
  Point origin{};
  float angle = 0;
  float scale = 1;

  Point Map(float x, float y) const;
  float Size(float v) const { return v * scale; }
};

}  // namespace pa::art
