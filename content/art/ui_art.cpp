/*
 * Paints interface pieces, and two world sprites, into images of fixed size. Each drawing function
 * lays its layers back to front, so the order of calls decides what stays visible, then passes the
 * image to a shared helper that centres the pivot and sets one border width for all sides. The
 * ground shadow and ground tile replace the helper's density with the world one afterwards.
 */
#include "content/art/ui_art.h"

#include <cmath>

#include "content/art/painter.h"
#include "content/art/style.h"

namespace pa::art {
namespace {

ArtSprite Ui(const std::string& name, Image img, float border) {
  ArtSprite s{name, std::move(img), {}, 100};
  // Measured on s.image because img has already been moved from. A border above zero also makes
  // Trimmed return the sprite uncut, while border 0 lets its empty margins go.
  s.pivot = {s.image.Width() * 0.5f, s.image.Height() * 0.5f};
  for (float& b : s.border)
    b = border;
  return s;
}

}  // namespace

ArtSprite DrawButton(const std::string& name, Color tone) {
  Image img(240, 100);
  Painter p(img);
  p.Soft(RoundRect(8, 14, 224, 82, 36), Rgb(0x000000, 0.3f), 6);
  // This dark plate spans y 10 to 90 and the face above it ends at 80, which leaves a 10-pixel lip
  // at the bottom.
  p.FillOutlined(RoundRect(8, 10, 224, 80, 36), Shade(tone, -0.35f), kInk, kOutline);
  p.Fill(RoundRect(8, 6, 224, 74, 36),
         Paint::Linear({0, 6}, Shade(tone, 0.3f), {0, 80}, Shade(tone, -0.05f)));
  p.Fill(RoundRect(24, 12, 192, 26, 13), kWhite.WithAlpha(0.3f));
  // The face covers the plate's upper outline, so one rim is drawn last around both, from y 6 to
  // 90.
  p.Stroke(RoundRect(8, 6, 224, 84, 36), kOutline, kInk);
  // 44 is the 8-pixel inset plus the 36-pixel corner radius, so the rounded corners stay out of
  // the stretched part.
  return Ui(name, std::move(img), 44);
}

ArtSprite DrawRoundButton(const std::string& name, Color tone) {
  Image img(120, 120);
  Painter p(img);
  p.Soft(Circle({60, 64}, 50), Rgb(0x000000, 0.3f), 6);
  p.FillOutlined(Circle({60, 62}, 50), Shade(tone, -0.35f), kInk, kOutline);
  // The face ends at y 106 and the plate at 112, giving a 6-pixel lip.
  p.Fill(Circle({60, 58}, 48), Paint::Radial({48, 40}, 70, Shade(tone, 0.35f), tone));
  p.Fill(Ellipse({52, 34}, 26, 12), kWhite.WithAlpha(0.35f));
  return Ui(name, std::move(img), 0);
}

ArtSprite DrawPanel(const std::string& name, bool dark) {
  Image img(192, 192);
  Painter p(img);
  if (dark) {
    p.Fill(RoundRect(4, 4, 184, 184, 28),
           Paint::Linear({0, 4}, Rgb(0x2f2a4a, 0.82f), {0, 188}, Rgb(0x1b1830, 0.88f)));
    // Inset by 2 with a radius 2 smaller than the fill's, so the two corners share their centres
    // and the line stays on the panel.
    p.Stroke(RoundRect(6, 6, 180, 180, 26), 3, Rgb(0xffffff, 0.35f));
  } else {
    p.Soft(RoundRect(6, 10, 180, 178, 28), Rgb(0x000000, 0.3f), 6);
    p.FillOutlined(RoundRect(6, 6, 180, 178, 28),
                   Paint::Linear({0, 6}, Rgb(0xfffaf0), {0, 184}, Rgb(0xf3e3c8)), kInk, kOutline);
    p.Stroke(RoundRect(16, 16, 160, 158, 20), 2.5f, Rgb(0xe2c99c));
  }
  // The innermost corner arcs end 16 + 20 = 36 pixels in, so a border of 48 holds them for both
  // kinds.
  return Ui(name, std::move(img), 48);
}

ArtSprite DrawGaugeFrame(const std::string& name) {
  Image img(256, 40);
  Painter p(img);
  p.FillOutlined(RoundRect(4, 4, 248, 32, 16),
                 Paint::Linear({0, 4}, Rgb(0x2a2440), {0, 36}, Rgb(0x433a66)), kInk, kOutline);
  return Ui(name, std::move(img), 18);
}

ArtSprite DrawGaugeFill(const std::string& name) {
  Image img(256, 40);
  Painter p(img);
  // Matches the gauge frame's canvas and sits 3 pixels inside its shape on every side, with radius
  // 13 = 16 - 3, so the two line up when overlaid at the same size.
  p.Fill(RoundRect(7, 7, 242, 26, 13), Paint::Linear({0, 7}, kWhite, {0, 33}, Rgb(0xc8c8c8)));
  p.Fill(RoundRect(14, 10, 228, 7, 3.5f), kWhite.WithAlpha(0.8f));
  return Ui(name, std::move(img), 18);
}

ArtSprite DrawTab(const std::string& name, bool active) {
  Image img(180, 90);
  Painter p(img);
  Color tone = active ? Rgb(0xffb347) : Rgb(0x8a86a8);
  // The shape runs down to y 108 but the image ends at 90, which cuts off the lower rim and leaves
  // the tab open at the bottom.
  p.FillOutlined(RoundRect(6, 8, 168, 100, 26),
                 Paint::Linear({0, 8}, Shade(tone, 0.35f), {0, 90}, tone), kInk, kOutline);
  return Ui(name, std::move(img), 32);
}

ArtSprite DrawStickBase(const std::string& name) {
  Image img(256, 256);
  Painter p(img);
  p.Fill(Circle({128, 128}, 120), Rgb(0xffffff, 0.12f));
  p.Stroke(Circle({128, 128}, 116), 6, Rgb(0xffffff, 0.45f));
  for (int i = 0; i < 4; ++i) {
    // One arrow per quarter turn: t points outwards and n across it. For i = 0 the centre is (220,
    // 128), the tip (232, 128) and the base corners (208, 140) and (208, 116).
    float a = i * 1.5707964f;
    float cx = 128 + std::cos(a) * 92, cy = 128 + std::sin(a) * 92;
    float tx = std::cos(a) * 12, ty = std::sin(a) * 12, nx = -ty, ny = tx;
    p.Fill(
        Polygon({{cx + tx, cy + ty}, {cx - tx + nx, cy - ty + ny}, {cx - tx - nx, cy - ty - ny}}),
        Rgb(0xffffff, 0.55f));
  }
  return Ui(name, std::move(img), 0);
}

ArtSprite DrawStickKnob(const std::string& name) {
  Image img(128, 128);
  Painter p(img);
  p.Soft(Circle({64, 68}, 48), Rgb(0x000000, 0.3f), 8);
  p.FillOutlined(Circle({64, 64}, 48), Paint::Radial({50, 46}, 70, Rgb(0xffffff), Rgb(0xc9d6f0)),
                 kInk, kOutline);
  return Ui(name, std::move(img), 0);
}

ArtSprite DrawWhite(const std::string& name) {
  Image img(8, 8);
  Painter(img).Fill(RoundRect(0, 0, 8, 8, 0), kWhite);
  return Ui(name, std::move(img), 0);
}

ArtSprite DrawShadow(const std::string& name) {
  Image img(128, 48);
  // The ellipse plus its 12-pixel fade covers x 12 to 116 and y 2 to 46, so the fade ends inside
  // the image.
  Painter(img).Soft(Ellipse({64, 24}, 40, 10), Rgb(0x000000, 0.4f), 12);
  ArtSprite s = Ui(name, std::move(img), 0);
  s.pixels_per_unit = kPixelsPerUnit;
  return s;
}

ArtSprite DrawGroundTile(const std::string& name, Color grass) {
  constexpr int kSize = 256;
  Image img(kSize, kSize);
  Painter p(img);
  p.Fill(RoundRect(0, 0, kSize, kSize, 0), grass);
  // Each detail is drawn at its place and at the wrapped copies so the tile repeats seamlessly.
  auto wrapped = [&](auto draw) {
    // The light patch at x 232 with radius 30 runs past the right edge; its copy at 232 - 256 =
    // -24 supplies the missing part on the left. A detail that crosses an edge without going
    // through here would show a seam.
    for (int dy : {-kSize, 0, kSize}) {
      for (int dx : {-kSize, 0, kSize})
        draw(static_cast<float>(dx), static_cast<float>(dy));
    }
  };
  struct Blob {
    float x, y, rx, ry;
  };
  static constexpr Blob kLight[] = {{40, 60, 46, 26},
                                    {180, 30, 38, 20},
                                    {150, 170, 56, 30},
                                    {30, 210, 34, 18},
                                    {232, 120, 30, 18}};
  for (const Blob& b : kLight) {
    wrapped([&](float dx, float dy) {
      p.Soft(Ellipse({b.x + dx, b.y + dy}, b.rx, b.ry), Shade(grass, 0.12f), 14);
    });
  }
  // Tufts and flowers use only x and y; their radii stay zero.
  static constexpr Blob kTufts[] = {{90, 120, 0, 0}, {200, 80, 0, 0},  {60, 160, 0, 0},
                                    {120, 30, 0, 0}, {220, 220, 0, 0}, {20, 100, 0, 0},
                                    {170, 240, 0, 0}};
  for (const Blob& t : kTufts) {
    wrapped([&](float dx, float dy) {
      // Three blades fan out from the root: the middle one rises 9 pixels, while the outer ones
      // lean from 3 to 5 pixels sideways and rise only 6.
      for (float k : {-5.0f, 0.0f, 5.0f}) {
        p.Fill(Line({t.x + dx + k * 0.6f, t.y + dy},
                    {t.x + dx + k, t.y + dy - 9 + std::fabs(k) * 0.6f}, 2.4f),
               Shade(grass, -0.22f));
      }
    });
  }
  static constexpr Blob kFlowers[] = {{70, 40, 0, 0}, {210, 150, 0, 0}, {110, 210, 0, 0}};
  for (const Blob& f : kFlowers) {
    wrapped([&](float dx, float dy) {
      for (int i = 0; i < 5; ++i) {
        float a = i * 1.2566371f;
        p.Fill(Circle({f.x + dx + std::cos(a) * 4, f.y + dy + std::sin(a) * 4}, 3.2f), kWhite);
      }
      // Drawn after the five petals to cover the spot where they meet.
      p.Fill(Circle({f.x + dx, f.y + dy}, 2.6f), Rgb(0xffd23f));
    });
  }
  ArtSprite s = Ui(name, std::move(img), 0);
  // At this density the 256-pixel tile covers 2 world units.
  s.pixels_per_unit = kPixelsPerUnit;
  return s;
}

}  // namespace pa::art
