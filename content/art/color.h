#pragma once

#include <cstdint>

namespace pa::art {

// Straight (not premultiplied) colour, each channel 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
};

constexpr Color Rgb(uint32_t hex, float alpha = 1) {
  return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f,
          alpha};
}

Color Mix(Color a, Color b, float t);
// Towards white (amount > 0) or black (amount < 0); keeps alpha.
Color Shade(Color c, float amount);
// Hue in turns (0..1), saturation and value 0..1.
Color Hsv(float hue, float saturation, float value, float alpha = 1);

}  // namespace pa::art
