/*
 * Paints the props of the field from simple shapes. Each drawing function starts with a soft
 * shadow or glow, builds the object from back to front and hands its Image to Centred, which adds
 * the pivot and scale. The chest, key and machine take a flag that selects a second look on the
 * same canvas, so both pictures keep one size and pivot. In gradients whose two points share an x,
 * that x has no effect: the colour changes from top to bottom.
 */
#include "content/art/field_art.h"

#include <algorithm>

#include "content/art/painter.h"
#include "content/art/style.h"

namespace pa::art {
namespace {

constexpr Color kWood = Rgb(0xb8743c);
constexpr Color kGold = Rgb(0xffcc4d);

ArtSprite Centred(const std::string& name, Image img) {
  // The pivot is measured before the image is moved from.
  Point pivot{img.Width() * 0.5f, img.Height() * 0.5f};
  return {name, std::move(img), pivot, kPixelsPerUnit};
}

}  // namespace

ArtSprite DrawChest(const std::string& name, bool open) {
  Image img(150, 140);
  Painter p(img);
  p.Soft(Ellipse({75, 128}, 62, 8), Rgb(0x000000, 0.3f), 6);
  // The raised lid and the light go down before the box, which then hides the light below its top
  // edge at y 58, so the glow seems to rise from inside.
  if (open) {
    p.FillOutlined(RoundRect(18, 10, 114, 46, 14),
                   Paint::Linear({0, 10}, Shade(kWood, -0.2f), {0, 56}, Shade(kWood, -0.45f)), kInk,
                   kOutline);
    p.Soft(Ellipse({75, 62}, 44, 12), Rgb(0xfff3a0, 0.9f), 26);
  }
  p.FillOutlined(RoundRect(14, 58, 122, 66, 10),
                 Paint::Linear({0, 58}, Shade(kWood, 0.15f), {0, 124}, Shade(kWood, -0.3f)), kInk,
                 kOutline);
  // The closed lid is painted after the box, so that its lower edge at y 68 overlaps the box's top
  // at 58.
  if (!open) {
    p.FillOutlined(RoundRect(10, 26, 130, 42, 18),
                   Paint::Linear({0, 26}, Shade(kWood, 0.35f), {0, 68}, kWood), kInk, kOutline);
    p.FillOutlined(RoundRect(64, 26, 22, 42, 4), kGold, kInk, 2.5f);
  }
  for (float x : {26.0f, 112.0f})
    p.FillOutlined(RoundRect(x, 58, 12, 66, 3), kGold, kInk, 2.5f);
  p.FillOutlined(RoundRect(62, 54, 26, 30, 6), Paint::Linear({0, 54}, kWhite, {0, 84}, kGold), kInk,
                 2.5f);
  p.Fill(Circle({75, 66}, 4), kInk);
  p.Fill(Line({75, 66}, {75, 76}, 3), kInk);
  return Centred(name, std::move(img));
}

ArtSprite DrawKey(const std::string& name, bool power) {
  Image img(110, 110);
  Painter p(img);
  Color metal = power ? Rgb(0x59c8ff) : kGold;
  p.Soft(Circle({55, 55}, 30), Shade(metal, 0.3f).WithAlpha(0.55f), 22);
  Shape bow = Subtract(Circle({36, 38}, 20), Circle({36, 38}, 8));
  Shape shaft = Line({48, 50}, {86, 88}, 11);
  // The teeth leave the shaft at right angles: (70, 72) and (80, 82) lie on its middle line, 22
  // and 32 pixels along both axes from (48, 50).
  Shape teeth = Union(Line({70, 72}, {62, 80}, 9), Line({80, 82}, {72, 90}, 9));
  // Joining the parts first gives the key a single outline; outlining them one by one would leave
  // ink lines across the joins.
  Shape key = Union(Union(bow, shaft), teeth);
  p.FillOutlined(key, Paint::Linear({20, 20}, Shade(metal, 0.5f), {90, 90}, Shade(metal, -0.2f)),
                 kInk, kOutline);
  p.Fill(Circle({29, 30}, 4), kWhite.WithAlpha(0.8f));
  if (power) {
    p.FillOutlined(Polygon({{40, 24}, {30, 40}, {37, 40}, {32, 53}, {44, 35}, {37, 35}}),
                   Rgb(0xfff27a), kInk, 1.8f);
  }
  return Centred(name, std::move(img));
}

ArtSprite DrawBarrier(const std::string& name) {
  Image img(272, 150);
  Painter p(img);
  p.Soft(Ellipse({136, 138}, 120, 8), Rgb(0x000000, 0.3f), 6);
  for (float x : {30.0f, 136.0f, 242.0f}) {
    p.FillOutlined(RoundRect(x - 10, 16, 20, 120, 6),
                   Paint::Linear({x - 10, 0}, Shade(kWood, 0.2f), {x + 10, 0}, Shade(kWood, -0.3f)),
                   kInk, kOutline);
  }
  for (float y : {40.0f, 92.0f}) {
    p.FillOutlined(Polygon({{12, y}, {260, y - 6}, {262, y + 16}, {14, y + 22}}),
                   Paint::Linear({0, y}, Shade(kWood, 0.3f), {0, y + 22}, Shade(kWood, -0.1f)),
                   kInk, kOutline);
  }
  // Warning stripes make "closed" obvious before the player reads the price.
  p.FillOutlined(Polygon({{40, 66}, {232, 66}, {232, 86}, {40, 86}}), Rgb(0xffd23f), kInk, 2.5f);
  for (float x = 48; x < 224; x += 28) {
    p.Fill(Polygon({{x, 86}, {x + 12, 66}, {x + 24, 66}, {x + 12, 86}}), Rgb(0x2a1f33));
  }
  // The cut-out reaches y 75, below the outer shape's 72, which opens the ring into an arch with
  // two legs. The lock body, painted next from y 58, covers their ends.
  p.FillOutlined(Subtract(RoundRect(122, 38, 28, 34, 14), RoundRect(129, 45, 14, 30, 7)),
                 Rgb(0xaab3c5), kInk, 2.5f);
  p.FillOutlined(RoundRect(114, 58, 44, 36, 8), Paint::Linear({0, 58}, kWhite, {0, 94}, kGold),
                 kInk, kOutline);
  p.Fill(Circle({136, 72}, 5), kInk);
  p.Fill(Line({136, 72}, {136, 84}, 4), kInk);
  return Centred(name, std::move(img));
}

ArtSprite DrawHealingMachine(const std::string& name, bool lit) {
  Image img(130, 190);
  Painter p(img);
  const Color red = Rgb(0xe8413c);
  p.Soft(Ellipse({65, 180}, 56, 8), Rgb(0x000000, 0.3f), 6);
  p.FillOutlined(RoundRect(14, 10, 102, 166, 14),
                 Paint::Linear({14, 0}, Shade(red, 0.2f), {116, 0}, Shade(red, -0.3f)), kInk,
                 kOutline);
  Color glass = lit ? Rgb(0xbff3ff) : Rgb(0x5a6478);
  // The glow is painted between the case and the window, so it spills onto the red round the glass
  // while the next fill covers its middle.
  if (lit) p.Soft(RoundRect(26, 24, 78, 74, 10), Rgb(0xbff3ff, 0.8f), 16);
  p.FillOutlined(RoundRect(26, 24, 78, 74, 10),
                 Paint::Linear({0, 24}, Shade(glass, 0.35f), {0, 98}, glass), kInk, 2.5f);
  for (float x : {40.0f, 65.0f, 90.0f}) {
    p.FillOutlined(RoundRect(x - 7, 40, 14, 42, 6), lit ? Rgb(0x7ee081) : Rgb(0x7b8494), kInk, 2);
  }
  p.FillOutlined(Union(RoundRect(53, 108, 24, 56, 4), RoundRect(37, 124, 56, 24, 4)), kWhite, kInk,
                 2.5f);
  p.FillOutlined(RoundRect(30, 166, 70, 8, 3), Shade(red, -0.5f), kInk, 2);
  // The gloss comes after the window, so it lightens the window's left edge as well as the case.
  p.Fill(RoundRect(20, 16, 12, 150, 6), kWhite.WithAlpha(0.18f));
  return Centred(name, std::move(img));
}

ArtSprite DrawWall(const std::string& name) {
  Image img(256, 96);
  Painter p(img);
  const Color stone = Rgb(0x8a8f9c);
  p.Soft(Ellipse({128, 88}, 124, 8), Rgb(0x000000, 0.35f), 6);
  p.FillOutlined(RoundRect(4, 10, 248, 76, 8),
                 Paint::Linear({0, 10}, Shade(stone, 0.25f), {0, 86}, Shade(stone, -0.35f)), kInk,
                 kOutline);
  // Two staggered courses of blocks, a few of them chipped, so a long wall does not read as
  // one repeated tile.
  for (int row = 0; row < 2; ++row) {
    const float y = 14 + row * 36.0f;
    // The lower row starts half a block earlier: 4, 68, 132, 196 above and -28, 36, 100, 164, 228
    // below. That puts its joints under the middles of the upper blocks.
    for (float x = row ? -28.0f : 4.0f; x < 252; x += 64) {
      // Trims the end blocks to the face of the wall: the one at -28 keeps only 8..33.
      const float left = std::max(8.0f, x + 3), right = std::min(248.0f, x + 61);
      if (right - left < 10) continue;
      // A chipped block differs only by its darker tone. With these positions the test picks 132
      // in the upper row and 36 and 228 in the lower.
      const bool chipped = static_cast<int>(x) % 3 == 0;
      p.Fill(RoundRect(left, y, right - left, 30, 5),
             Shade(stone, chipped ? -0.12f : 0.06f * static_cast<float>(row)));
      p.Fill(Line({left + 4, y + 4}, {right - 6, y + 4}, 2), kWhite.WithAlpha(0.25f));
    }
  }
  p.Fill(Line({180, 20}, {196, 44}, 2.5f), Shade(stone, -0.55f));
  p.Fill(Line({196, 44}, {190, 60}, 2.5f), Shade(stone, -0.55f));
  return Centred(name, std::move(img));
}

ArtSprite DrawCrate(const std::string& name) {
  Image img(128, 128);
  Painter p(img);
  p.Soft(Ellipse({64, 118}, 56, 8), Rgb(0x000000, 0.35f), 6);
  p.FillOutlined(RoundRect(8, 8, 112, 108, 8),
                 Paint::Linear({0, 8}, Shade(kWood, 0.2f), {0, 116}, Shade(kWood, -0.35f)), kInk,
                 kOutline);
  // The inset panel leaves a frame 12 pixels wide on all four sides, and the brace runs diagonally
  // inside that frame.
  p.FillOutlined(RoundRect(20, 20, 88, 84, 4), Shade(kWood, -0.15f), kInk, 2.5f);
  p.FillOutlined(Line({26, 26}, {102, 98}, 12), Shade(kWood, 0.25f), kInk, 2.5f);
  return Centred(name, std::move(img));
}

}  // namespace pa::art
