#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pa::art {

// An RGBA8 picture, rows top to bottom, bytes R, G, B, A with straight alpha: the layout of
// SDL_PIXELFORMAT_RGBA32 and of PNG.
class Image {
 public:
  Image() = default;
  Image(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  uint8_t* Pixel(int x, int y) { return &pixels_[(static_cast<size_t>(y) * width_ + x) * 4]; }
  const uint8_t* Pixel(int x, int y) const {
    return &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  }
  const uint8_t* Data() const { return pixels_.data(); }
  uint8_t* Data() { return pixels_.data(); }
  int Pitch() const { return width_ * 4; }

  // Copies `source` with its top-left corner at (x, y), replacing what was there; parts outside
  // are cut off. Used to lay sheets out.
  void Blit(const Image& source, int x, int y);

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace pa::art
