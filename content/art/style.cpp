/*
 * Turns seeds and names into repeatable colours and hashes, and maps local art points to image
 * pixels.
 */
#include "content/art/style.h"

#include <cmath>

namespace pa::art {

Color HueFor(uint32_t seed, float saturation, float value) {
  // Golden-ratio steps spread consecutive seeds evenly round the wheel.
  float hue = std::fmod(0.58f + seed * 0.618034f, 1.0f);
  return Hsv(hue, saturation, value);
}

uint32_t HashName(std::string_view name) {
  uint32_t h = 2166136261u;
  // FNV-1a: xor, then multiply. The unsigned cast keeps hashes equal whether char is signed or
  // not.
  for (char c : name)
    h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

Point Frame::Map(float x, float y) const {
  float c = std::cos(angle), s = std::sin(angle);
  return {origin.x + (x * c - y * s) * scale, origin.y + (x * s + y * c) * scale};
}

}  // namespace pa::art
