/*
 * Paints the attack effects as square sprites with the pivot in the middle. DrawEffect chooses the
 * picture size from the number first, because the Image must exist before the Painter, and then
 * paints mostly in fractions of that size. GlowRing and Sparks lay an additive glow beneath solid
 * shapes, and Sparks gets those shapes from Spark.
 */
#include "content/art/effect_art.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "content/art/painter.h"
#include "content/art/style.h"

namespace pa::art {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A thin diamond pointing away from c: a and b are its ends, and side is at right angles to the
// line between them. The offset goes both ways from mid, so width is half the thickness: 9 gives a
// spark 18 pixels across.
Shape Spark(Point c, float angle, float inner, float outer, float width) {
  Point a{c.x + std::cos(angle) * inner, c.y + std::sin(angle) * inner};
  Point b{c.x + std::cos(angle) * outer, c.y + std::sin(angle) * outer};
  Point side{-std::sin(angle) * width, std::cos(angle) * width};
  Point mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
  return Polygon({a, {mid.x + side.x, mid.y + side.y}, b, {mid.x - side.x, mid.y - side.y}});
}

void Sparks(Painter& p, Point c, int count, float inner, float outer, float width, Color color,
            float phase = 0) {
  // The callers pass an even count. With an odd one the first and last sparks, neighbours on the
  // circle, would both be long.
  for (int i = 0; i < count; ++i) {
    float a = phase + i * 2 * kPi / count;
    // Every other spark shorter: a star reads livelier than a regular comb.
    float reach = i % 2 ? inner + (outer - inner) * 0.6f : outer;
    Shape s = Spark(c, a, inner, reach, width);
    p.Glow(s, color.WithAlpha(0.6f), 4);
    p.Fill(s, Shade(color, 0.6f));
  }
}

void GlowRing(Painter& p, Point c, float radius, float width, Color color) {
  Shape ring = Ring(c, radius, width);
  p.Glow(ring, color.WithAlpha(0.7f), width * 1.5f);
  p.Fill(ring, Shade(color, 0.35f));
  p.Fill(Ring(c, radius, width * 0.35f), kWhite.WithAlpha(0.85f));
}

}  // namespace

ArtSprite DrawEffect(int number) {
  char path[32];
  std::snprintf(path, sizeof path, "effect_%04d", number);
  // Sizes follow the attack radius (pixels = radius x 128 x about 2.4, room for the glow).
  int size = 128;
  switch (number) {
    case 2:
      size = 384;
      break;
    case 3:
      size = 64;
      break;
    case 4:
      size = 96;
      break;
    case 5:
      size = 192;
      break;
    case 6:
      size = 160;
      break;
    case 7:
      size = 224;
      break;
    default:
      break;
  }
  Image img(size, size);
  Painter p(img);
  float s = static_cast<float>(size);
  Point c{s * 0.5f, s * 0.5f};
  switch (number) {
    case 1: {  // gathering magic circle before the blast
      GlowRing(p, c, s * 0.38f, 5, Rgb(0xb07bff));
      p.Stroke(Circle(c, s * 0.26f), 2.5f, Rgb(0xe3ccff, 0.9f));
      for (int i = 0; i < 6; ++i) {
        float a = i * kPi / 3;
        Point q{c.x + std::cos(a) * s * 0.32f, c.y + std::sin(a) * s * 0.32f};
        p.Glow(Circle(q, 4), Rgb(0xd9b8ff), 6);
      }
      p.Glow(Circle(c, s * 0.1f), Rgb(0xb07bff, 0.8f), s * 0.12f);
      break;
    }
    case 2: {  // the blast: a shock ring, a hot core and sparks
      p.Glow(Circle(c, s * 0.22f), Rgb(0xff8a3d, 0.7f), s * 0.2f);
      p.Fill(Circle(c, s * 0.12f), Paint::Radial(c, s * 0.12f, Rgb(0xffffff), Rgb(0xffd24d)));
      GlowRing(p, c, s * 0.36f, 10, Rgb(0xff7a2e));
      // At size 384 the long sparks end about 177 pixels out, past the ring at 138, and the short
      // ones at about 128, inside it.
      Sparks(p, c, 16, s * 0.14f, s * 0.46f, 9, Rgb(0xffc23d), 0.2f);
      break;
    }
    case 3: {  // a small spark flying forward
      p.Glow(Circle(c, 8), Rgb(0x7fd8ff, 0.8f), 16);
      Sparks(p, c, 8, 3, s * 0.42f, 3.5f, Rgb(0x9fe6ff));
      p.Fill(Circle(c, 5), kWhite);
      break;
    }
    case 4: {  // an energy bolt: bright orb with a swirl
      p.Glow(Circle(c, s * 0.2f), Rgb(0x62ff9a, 0.75f), s * 0.2f);
      GlowRing(p, c, s * 0.3f, 4, Rgb(0x3ee07a));
      p.Fill(Circle(c, s * 0.14f), Paint::Radial(c, s * 0.14f, kWhite, Rgb(0x9dffbf)));
      break;
    }
    case 5: {  // a whirl round the attacker
      for (int i = 0; i < 3; ++i) {
        float r = s * (0.22f + 0.09f * i);
        // Cuts each ring to a wedge that runs from the lower left diagonal, round by the bottom,
        // to a line rising on the right. That line's slope grows from 0.2 to 0.6 to 1, so the arcs
        // span about 146, 166 and 180 degrees. The wedge's outer corners lie outside the picture,
        // so only its two sides from the centre cut the ring.
        Shape arc = Intersect(Ring(c, r, 6 - i), Polygon({{c.x, c.y},
                                                          {c.x + s, c.y - s * (0.2f + i * 0.4f)},
                                                          {c.x + s, c.y + s},
                                                          {c.x - s, c.y + s}}));
        p.Glow(arc, Rgb(0x7fc8ff, 0.7f), 8);
        p.Fill(arc, Rgb(0xe6f6ff));
      }
      p.Glow(Circle(c, s * 0.12f), Rgb(0x7fc8ff, 0.4f), s * 0.15f);
      break;
    }
    case 6: {  // a crescent slash facing forward (left)
      // The second circle bites the right side out of the first. Their left edges lie 0.32 and
      // 0.14 of the size left of the centre, so the crescent is 0.18 thick at its middle, about 29
      // pixels.
      Shape crescent = Subtract(Circle({c.x + s * 0.08f, c.y}, s * 0.4f),
                                Circle({c.x + s * 0.22f, c.y}, s * 0.36f));
      p.Glow(crescent, Rgb(0xff5d7a, 0.75f), 12);
      p.Fill(crescent, Paint::Linear({c.x - s * 0.4f, c.y}, kWhite, {c.x + s * 0.2f, c.y},
                                     Rgb(0xff9bb0, 0.4f)));
      break;
    }
    case 7: {  // a slow, wide wave
      GlowRing(p, c, s * 0.4f, 8, Rgb(0x4dd0ff));
      GlowRing(p, c, s * 0.26f, 5, Rgb(0x8be0ff));
      Sparks(p, c, 10, s * 0.3f, s * 0.48f, 4, Rgb(0xbdefff), 0.3f);
      break;
    }
    default: {  // unknown numbers still show something visible
      GlowRing(p, c, s * 0.35f, 5, Rgb(0xffffff));
      break;
    }
  }
  return {path, std::move(img), c, kPixelsPerUnit};
}

}  // namespace pa::art
