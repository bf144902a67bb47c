/*
 * Draws the item icons and the icon of a free slot. DrawItemIcon starts from a copy of the tier's
 * tile, which TileOf paints on first use and keeps, then adds the weapon through PaintWeapon and a
 * row of stars. DrawEmptyIcon uses no tier and paints its own background. For the tile and the
 * stars, tiers outside 1..5 are clamped to the nearest end.
 */
#include "content/art/icon_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

#include "content/art/painter.h"
#include "content/art/style.h"

namespace pa::art {
namespace {

constexpr int kIcon = 128;

// Ten points 36 degrees apart, alternating between the two radii. The first angle is -90 degrees,
// which points up because y grows downwards.
Shape Star(Point c, float outer, float inner) {
  std::vector<Point> pts;
  for (int i = 0; i < 10; ++i) {
    float a = -std::numbers::pi_v<float> / 2 + i * std::numbers::pi_v<float> / 5;
    float r = i % 2 ? inner : outer;
    pts.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
  }
  return Polygon(std::move(pts));
}

void Tile(Painter& p, Color tone) {
  p.Soft(RoundRect(8, 12, 112, 112, 22), Rgb(0x000000, 0.35f), 6);
  p.FillOutlined(RoundRect(8, 6, 112, 112, 22),
                 Paint::Linear({0, 6}, Shade(tone, 0.35f), {0, 118}, Shade(tone, -0.25f)), kInk,
                 kOutline);
  p.Fill(RoundRect(16, 12, 96, 40, 16), kWhite.WithAlpha(0.18f));
  p.Soft(Circle({64, 62}, 22), Shade(tone, 0.6f).WithAlpha(0.6f), 30);
}

}  // namespace

Color TierColor(int tier) {
  static constexpr Color kTiers[] = {Rgb(0x8a93a8), Rgb(0x4cc472), Rgb(0x4a9cf0), Rgb(0xa666e8),
                                     Rgb(0xf0b43a)};
  return kTiers[std::clamp(tier, 1, 5) - 1];
}

namespace {

// The tile of a tier, drawn once: every icon of the tier starts from a copy.
const Image& TileOf(int tier) {
  static std::array<std::once_flag, 5> once;
  static std::array<Image, 5> tiles;
  int index = std::clamp(tier, 1, 5) - 1;
  // Threads that ask for the same tier at once wait for a single painting. Afterwards the tile is
  // only read, which lets them share the reference.
  std::call_once(once[index], [index] {
    tiles[index] = Image(kIcon, kIcon);
    Painter p(tiles[index]);
    Tile(p, TierColor(index + 1));
  });
  return tiles[index];
}

}  // namespace

ArtSprite DrawItemIcon(const std::string& name, const WeaponStyle& style) {
  // This has to be a copy: painting through the reference would leave the weapon and stars in the
  // shared tile.
  Image img = TileOf(style.tier);
  Painter p(img);
  // Diagonal, grip at the lower left, scaled so the longest kind still fits the tile.
  float scale = style.kind == WeaponKind::kTwinBlade ? 0.95f : 0.58f;
  Point grip = style.kind == WeaponKind::kTwinBlade ? Point{40, 90} : Point{38, 92};
  if (style.kind == WeaponKind::kBow) grip = {44, 66};
  float angle = style.kind == WeaponKind::kBow ? -std::numbers::pi_v<float> / 4
                                               : std::numbers::pi_v<float> / 4;
  PaintWeapon(p, Frame{grip, angle, scale}, style);
  int stars = std::clamp(style.tier, 1, 5);
  for (int i = 0; i < stars; ++i) {
    // Centres the row on x 64: three stars stand at 48, 64 and 80, five run from 32 to 96.
    float x = 64 + (i - (stars - 1) * 0.5f) * 16;
    p.FillOutlined(Star({x, 108}, 7.5f, 3.4f), Rgb(0xffe066), kInk, 2);
  }
  return {name, std::move(img), {kIcon * 0.5f, kIcon * 0.5f}, kPixelsPerUnit};
}

ArtSprite DrawEmptyIcon(const std::string& name) {
  Image img(kIcon, kIcon);
  Painter p(img);
  p.Fill(RoundRect(8, 6, 112, 112, 22), Rgb(0x2a1f33, 0.25f));
  for (int i = 0; i < 16; ++i) {
    // Dashes round the rim say "nothing here yet" without looking broken.
    float a = i * std::numbers::pi_v<float> / 8;
    // (64, 62) is the middle of the background, which spans 8..120 by 6..118.
    Point c{64 + std::cos(a) * 46, 62 + std::sin(a) * 46};
    p.Fill(Circle(c, 3.2f), kWhite.WithAlpha(0.7f));
  }
  p.Fill(Line({64, 46}, {64, 78}, 7), kWhite.WithAlpha(0.7f));
  p.Fill(Line({48, 62}, {80, 62}, 7), kWhite.WithAlpha(0.7f));
  return {name, std::move(img), {kIcon * 0.5f, kIcon * 0.5f}, kPixelsPerUnit};
}

}  // namespace pa::art
