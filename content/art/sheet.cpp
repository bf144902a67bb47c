/*
 * Prepares finished sprites for use and for viewing. Trimming finds the visible pixels and shifts
 * the pivot along with the crop. The contact sheet flattens all sheets into one list in their
 * given order, shrinks each sprite into a grid cell and blends it over the background by hand.
 */
#include "content/art/sheet.h"

#include <algorithm>

#include "content/art/painter.h"

namespace pa::art {

ArtSprite Trimmed(const ArtSprite& sprite) {
  const Image& img = sprite.image;
  // Nine-sliced pieces keep their size: their borders are counted from the edges.
  if (sprite.border[0] > 0 || sprite.border[1] > 0 || sprite.border[2] > 0 ||
      sprite.border[3] > 0) {
    return sprite;
  }
  // Starts inside out; right stays -1 when no pixel has any alpha, which is how an empty image is
  // recognised below.
  int left = img.Width(), top = img.Height(), right = -1, bottom = -1;
  for (int y = 0; y < img.Height(); ++y) {
    for (int x = 0; x < img.Width(); ++x) {
      if (img.Pixel(x, y)[3] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) {
    left = top = right = bottom = 0;
  }
  ArtSprite out = sprite;
  // Both edges are inclusive, hence the + 1: visible columns 10 to 20 give width 11, and a pivot
  // at x = 15 becomes 5.
  out.image = Image(right - left + 1, bottom - top + 1);
  out.image.Blit(img, -left, -top);
  out.pivot = {sprite.pivot.x - left, sprite.pivot.y - top};
  return out;
}

std::string LeafName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Image ContactSheet(const std::vector<ArtSheet>& sheets, int columns, int cell) {
  std::vector<const ArtSprite*> all;
  for (const ArtSheet& sheet : sheets) {
    for (const ArtSprite& sprite : sheet.sprites)
      all.push_back(&sprite);
  }
  columns = std::max(columns, 1);
  // Rounds up, so 10 sprites in 4 columns take (10 + 3) / 4 = 3 rows; an empty list still gets one
  // row.
  int rows = std::max<int>(1, (static_cast<int>(all.size()) + columns - 1) / columns);
  Image out(columns * cell, rows * cell);
  Painter painter(out);
  // A checker-free mid grey: light and dark art both show their edges against it.
  painter.Fill(
      RoundRect(0, 0, static_cast<float>(out.Width()), static_cast<float>(out.Height()), 0),
      Rgb(0x8c8fa3));
  for (size_t i = 0; i < all.size(); ++i) {
    const Image& img = all[i]->image;
    int cx = static_cast<int>(i % columns) * cell, cy = static_cast<int>(i / columns) * cell;
    // Shrink by whole steps so that big sprites (the boss) still fit their cell.
    int step = std::max({1, (img.Width() + cell - 1) / cell, (img.Height() + cell - 1) / cell});
    // A 256-pixel-wide sprite in a 100-pixel cell has step (256 + 99) / 100 = 3 and becomes 85
    // wide. Both axes share the step, which keeps the proportions.
    int w = img.Width() / step, h = img.Height() / step;
    Image small(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x)
        std::copy_n(img.Pixel(x * step, y * step), 4, small.Pixel(x, y));
    }
    Image composed(cell, cell);
    composed.Blit(out, -cx, -cy);
    Image layer(cell, cell);
    layer.Blit(small, (cell - w) / 2, (cell - h) / 2);
    for (int y = 0; y < cell; ++y) {
      for (int x = 0; x < cell; ++x) {
        uint8_t* d = composed.Pixel(x, y);
        const uint8_t* s = layer.Pixel(x, y);
        float a = s[3] / 255.0f;
        // Only the three colour channels are mixed; alpha stays as copied from the background.
        for (int k = 0; k < 3; ++k)
          d[k] = static_cast<uint8_t>(s[k] * a + d[k] * (1 - a));
      }
    }
    out.Blit(composed, cx, cy);
  }
  return out;
}

}  // namespace pa::art
