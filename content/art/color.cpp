/*
 * Colour arithmetic for the painters: Shade is a Mix towards white or black, while Hsv works on
 * its own.
 */
#include "content/art/color.h"

#include <algorithm>
#include <cmath>

namespace pa::art {

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Color Shade(Color c, float amount) {
  Color target = amount >= 0 ? Color{1, 1, 1, c.a} : Color{0, 0, 0, c.a};
  return Mix(c, target, std::min(std::fabs(amount), 1.0f));
}

Color Hsv(float hue, float saturation, float value, float alpha) {
  // Whole turns drop out of the hue, so -0.25 acts as 0.75: h is 4.5, sector 4, f 0.5. The % 6
  // returns to sector 0 when rounding lifts h to exactly 6.
  float h = (hue - std::floor(hue)) * 6.0f;
  int sector = static_cast<int>(h) % 6;
  float f = h - std::floor(h);
  float p = value * (1 - saturation);
  float q = value * (1 - saturation * f);
  float t = value * (1 - saturation * (1 - f));
  switch (sector) {
    case 0:
      return {value, t, p, alpha};
    case 1:
      return {q, value, p, alpha};
    case 2:
      return {p, value, t, alpha};
    case 3:
      return {p, q, value, alpha};
    case 4:
      return {t, p, value, alpha};
    default:
      return {value, p, q, alpha};
  }
}

}  // namespace pa::art
