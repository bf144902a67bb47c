#pragma once

// The software drawing path's own pixel work, on pixels of four bytes R, G, B, A in memory
// (SDL_PIXELFORMAT_RGBA32, the page's image data): SDL 2.26 blends into that byte order one
// pixel at a time, and with a tint only through its slowest, general blitter. These take four
// pixels at a time where the compiler has vectors (SSE2 natively, WebAssembly SIMD in the page).
// Copies to blend are premultiplied: each colour already multiplied by its alpha, so a blend
// is one multiply a channel and a transparent pixel is all zeros.

#include <SDL_pixels.h>
#include <SDL_rect.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;

namespace pa::sdl {

// Multiplies the colours of `count` pixels by their alpha (c * a / 255, rounded).
void Premultiply(std::uint8_t* pixels, std::size_t count);

// `count` premultiplied pixels `src` over `dst`: d = s + d * (255 - s.a) / 255, rounded, with
// `tint` multiplied into the source first (SDL's colour and alpha modulation).
void BlendOver(std::uint8_t* dst, const std::uint8_t* src, int count, SDL_Color tint);

// A light's glow added into `count` pixels: each gains `color` times the pixel's alpha byte
// (c * a / 255, dropping the fraction, as SDL's additive blend sums), held at 255.
void AddGlow(std::uint8_t* dst, const std::uint8_t* alpha, int count, SDL_Color color);

// A light's glow, a disc `diameter` pixels across, bright in the middle and fading smoothly to
// nothing at its edge, times `strength` (up to 255): its alpha in `count` pixels of row `y`
// from column `x` on, both counted from the disc's top-left. A row as far below the middle
// as another is above it has the same alphas.
void GlowRow(int diameter, int x, int y, int count, std::uint8_t strength, std::uint8_t* alpha);

// The surface a software renderer draws on, written straight by the frame and text renderers:
// what SDL has queued is drawn first, and what falls outside the clip is left alone.
class DirectCanvas {
 public:
  DirectCanvas(SDL_Renderer* renderer, SDL_Surface* surface);

  // Null for the whole surface.
  void SetClip(const SDL_Rect* clip);
  // A premultiplied picture `w` x `h` with its top-left corner at `x`, `y`, tinted;
  // `opaque` when every one of its pixels has alpha 255 (then an untinted one is copied).
  void Blend(const std::uint8_t* pixels, int w, int h, int x, int y, SDL_Color tint, bool opaque);
  // A light's glow (GlowRow) `diameter` pixels across with its top-left corner at `x`, `y`,
  // added in `color`, whose alpha is its strength.
  void Glow(int diameter, int x, int y, SDL_Color color);

 private:
  bool Begin();
  void End();
  std::uint8_t* Row(int y) const;

  SDL_Renderer* renderer_;
  SDL_Surface* surface_;
  SDL_Rect clip_{};
  std::vector<std::uint8_t> row_;  // a glow's alphas along one row
};

}  // namespace pa::sdl
