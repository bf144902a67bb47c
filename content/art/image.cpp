/*
 * Allocates transparent pictures, with negative sizes taken as 0, and copies one picture into
 * another with clipping.
 */
#include "content/art/image.h"

#include <algorithm>
#include <cstring>

namespace pa::art {

Image::Image(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_ * 4, 0) {}

void Image::Blit(const Image& source, int x, int y) {
  int x0 = std::max(x, 0);
  int x1 = std::min(x + source.Width(), width_);
  if (x1 <= x0) return;
  for (int row = std::max(y, 0); row < std::min(y + source.Height(), height_); ++row) {
    // With x = -3, x0 is 0 and copying starts at source column 3, so the cut columns are skipped.
    std::memcpy(Pixel(x0, row), source.Pixel(x0 - x, row - y), static_cast<size_t>(x1 - x0) * 4);
  }
}

}  // namespace pa::art
