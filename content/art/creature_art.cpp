/*
 * Paints two creatures entirely from code. Each function makes a transparent Image, wraps a
 * Painter round it and lays shapes down from back to front, so a later shape hides what it
 * overlaps and the order of the calls is the depth order. Coordinates are pixels, with y growing
 * downwards. The finished Image is moved into the returned sprite together with its pivot and
 * scale, so painting has to be over by then.
 */
#include "content/art/creature_art.h"

#include "content/art/painter.h"
#include "content/art/style.h"

namespace pa::art {

ArtSprite DrawZombie(const std::string& name) {
  Image img(150, 180);
  Painter p(img);
  const Color skin = Rgb(0x9fd08a), shirt = Rgb(0x6c7fb0), pants = Rgb(0x5a4a6b);
  p.Soft(Ellipse({78, 170}, 40, 7), Rgb(0x000000, 0.3f), 5);
  // Back arm and legs first, then body, head and the front arm reaching forward.
  p.FillOutlined(Line({86, 84}, {40, 92}, 15), Shade(skin, -0.2f), kInk, kOutline);
  // Both legs start at y 128, above the lowest points of the shirt at 138, so the shirt painted
  // after them covers their tops.
  p.FillOutlined(Line({66, 128}, {60, 160}, 18), pants, kInk, kOutline);
  p.FillOutlined(Line({92, 128}, {98, 160}, 18), Shade(pants, -0.15f), kInk, kOutline);
  p.FillOutlined(RoundRect(48, 156, 24, 14, 6), Rgb(0x4a3b30), kInk, kOutline);
  p.FillOutlined(RoundRect(88, 156, 24, 14, 6), Rgb(0x4a3b30), kInk, kOutline);
  p.FillOutlined(
      Polygon(
          {{56, 78}, {104, 78}, {108, 134}, {98, 126}, {88, 138}, {76, 128}, {64, 138}, {52, 132}}),
      Paint::Linear({0, 78}, Shade(shirt, 0.2f), {0, 138}, Shade(shirt, -0.2f)), kInk, kOutline);
  p.Fill(Line({70, 96}, {80, 108}, 3), Shade(shirt, -0.45f));
  p.Fill(Line({90, 90}, {84, 104}, 3), Shade(shirt, -0.45f));
  // The gradient starts at (68, 40), up and left of the head's middle at (78, 50), so the light
  // seems to come from there.
  p.FillOutlined(Ellipse({78, 50}, 34, 32), Paint::Radial({68, 40}, 40, Shade(skin, 0.3f), skin),
                 kInk, kOutline);
  p.Fill(Line({92, 24}, {102, 36}, 2.5f), Shade(skin, -0.5f));
  for (float y : {28.0f, 31.0f, 34.0f})
    p.Fill(Line({94, y}, {100, y - 4}, 1.8f), kInk);
  // Mismatched eyes: the blank stare reads as "zombie" even at thumbnail size.
  p.FillOutlined(Circle({60, 48}, 9), Rgb(0xfff7c2), kInk, 2.5f);
  p.Fill(Circle({58, 49}, 3), kInk);
  p.FillOutlined(Circle({80, 50}, 6), Rgb(0xfff7c2), kInk, 2.5f);
  p.Fill(Circle({79, 51}, 2), kInk);
  p.FillOutlined(Ellipse({64, 68}, 10, 5), Rgb(0x5b2333), kInk, 2);
  p.Fill(Ellipse({66, 71}, 5, 3), Rgb(0xff7a9a));
  // The front arm comes last because it passes over the shirt.
  p.FillOutlined(Line({74, 92}, {24, 84}, 15), skin, kInk, kOutline);
  p.FillOutlined(Circle({20, 84}, 9), Shade(skin, 0.1f), kInk, kOutline);
  return {name, std::move(img), {75, 96}, kPixelsPerUnit};
}

ArtSprite DrawBoss(const std::string& name, int variant) {
  Image img(400, 400);
  Painter p(img);
  static constexpr Color kHides[] = {Rgb(0xe0554a), Rgb(0x8b5cf6), Rgb(0x3fa7d6), Rgb(0x59b85c),
                                     Rgb(0xf08a24)};
  // The unsigned cast keeps the index within 0..4 for negative variants too: 7 gives 2, and -1
  // becomes 4294967295, which gives 0.
  Color hide = kHides[static_cast<unsigned>(variant) % 5];
  Color belly = Mix(hide, Rgb(0xffe9c7), 0.65f);
  Color horn = Rgb(0xfff1d6);
  p.Soft(Ellipse({200, 380}, 130, 16), Rgb(0x000000, 0.35f), 10);
  // Wings behind everything.
  for (int side : {-1, 1}) {
    // s is -1 or 1 and mirrors the x offsets about the centre line at 200, so the wing tips fall
    // at 4 and 396.
    float s = static_cast<float>(side);
    p.FillOutlined(Polygon({{200 + s * 70, 150},
                            {200 + s * 190, 60},
                            {200 + s * 170, 130},
                            {200 + s * 196, 150},
                            {200 + s * 160, 190},
                            {200 + s * 176, 220},
                            {200 + s * 90, 220}}),
                   Paint::Linear({200, 60}, Shade(hide, -0.2f), {200, 220}, Shade(hide, -0.5f)),
                   kInk, 5);
  }
  // The legs start at y 300, inside the body ellipse, which reaches down to about 325 at x 140 and
  // 260. Painting the body afterwards hides their upper ends.
  for (float x : {140.0f, 260.0f}) {
    p.FillOutlined(Line({x, 300}, {x, 350}, 52), Shade(hide, -0.15f), kInk, 5);
    p.FillOutlined(RoundRect(x - 36, 340, 72, 30, 14), Shade(hide, -0.35f), kInk, 5);
    for (float t : {-20.0f, 0.0f, 20.0f}) {
      p.FillOutlined(Polygon({{x + t - 7, 344}, {x + t + 7, 344}, {x + t, 330}}), horn, kInk, 2.5f);
    }
  }
  Shape body = Ellipse({200, 230}, 120, 110);
  p.FillOutlined(body, Paint::Radial({170, 180}, 170, Shade(hide, 0.3f), Shade(hide, -0.2f)), kInk,
                 6);
  p.Fill(Ellipse({200, 260}, 72, 68),
         Paint::Linear({0, 200}, belly, {0, 330}, Shade(belly, -0.15f)));
  for (float y : {230.0f, 262.0f, 294.0f})
    p.Fill(Line({160, y}, {240, y}, 4), Shade(belly, -0.3f));
  for (int side : {-1, 1}) {
    float s = static_cast<float>(side);
    p.FillOutlined(
        Polygon(
            {{200 + s * 56, 110}, {200 + s * 92, 20}, {200 + s * 104, 40}, {200 + s * 90, 120}}),
        Paint::Linear({0, 20}, horn, {0, 120}, Shade(horn, -0.3f)), kInk, 5);
    p.FillOutlined(Line({200 + s * 110, 200}, {200 + s * 150, 270}, 44), hide, kInk, 5);
    p.FillOutlined(Circle({200 + s * 152, 282}, 26), Shade(hide, 0.15f), kInk, 5);
    // t is not multiplied by s: the three claws are spread evenly about the middle of the hand, so
    // the set needs no mirroring.
    for (float t : {-14.0f, 0.0f, 14.0f}) {
      p.FillOutlined(Polygon({{200 + s * 152 + t - 6, 304},
                              {200 + s * 152 + t + 6, 304},
                              {200 + s * 152 + t, 322}}),
                     horn, kInk, 2.5f);
    }
  }
  // Angry glowing eyes and a toothy grin, readable from across the arena.
  for (int side : {-1, 1}) {
    float s = static_cast<float>(side);
    Shape eye = Polygon(
        {{200 + s * 18, 160}, {200 + s * 66, 146}, {200 + s * 60, 182}, {200 + s * 26, 180}});
    // The halo goes down first, so the eye covers its middle and just the fade outside the outline
    // stays visible.
    p.Soft(eye, Rgb(0xffe14d, 0.8f), 14);
    p.FillOutlined(eye, Rgb(0xfff27a), kInk, 4);
    p.Fill(Circle({200 + s * 40, 168}, 7), kInk);
  }
  Shape mouth = Ellipse({200, 212}, 52, 22);
  p.FillOutlined(mouth, Rgb(0x5b1f2b), kInk, 4);
  for (float x : {166.0f, 188.0f, 212.0f, 234.0f}) {
    p.FillOutlined(Polygon({{x - 8, 194}, {x + 8, 194}, {x, 210}}), kWhite, kInk, 2);
  }
  p.FillOutlined(Polygon({{150, 204}, {162, 198}, {160, 226}}), kWhite, kInk, 2.5f);
  p.FillOutlined(Polygon({{250, 204}, {238, 198}, {240, 226}}), kWhite, kInk, 2.5f);
  // The pivot is the middle of the body ellipse, 30 pixels below the middle of the image.
  return {name, std::move(img), {200, 230}, kPixelsPerUnit};
}

}  // namespace pa::art
