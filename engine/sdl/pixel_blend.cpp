#include "engine/sdl/pixel_blend.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pa::sdl {
namespace {

// Four pixels as bytes, and two of them as 16-bit lanes: GCC's and clang's vector types,
// which become SSE2 on a PC and WebAssembly SIMD in the page, and plain loops elsewhere.
using U8x16 = std::uint8_t __attribute__((vector_size(16)));
using U8x8 = std::uint8_t __attribute__((vector_size(8)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using I32x4 = std::int32_t __attribute__((vector_size(16)));
using F32x4 = float __attribute__((vector_size(16)));

constexpr std::uint64_t kAlphas = 0xff000000ff000000ull;

U8x16 Load(const std::uint8_t* p) {
  U8x16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store(std::uint8_t* p, U8x16 v) {
  std::memcpy(p, &v, sizeof v);
}

U16x8 Low(U8x16 v) {
  return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7), U16x8);
}

U16x8 High(U8x16 v) {
  return __builtin_convertvector(__builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15),
                                 U16x8);
}

U8x16 Narrow(U16x8 low, U16x8 high) {
  U8x8 l = __builtin_convertvector(low, U8x8), h = __builtin_convertvector(high, U8x8);
  return __builtin_shufflevector(l, h, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// x * y / 255 rounded to the nearest, for x, y up to 255: exact, in 16 bits.
U16x8 Mul255(U16x8 x, U16x8 y) {
  U16x8 t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// x * y / 255 without its fraction, for x, y up to 255: exact, in 16 bits.
U16x8 Mul255Down(U16x8 x, U16x8 y) {
  U16x8 t = x * y;
  return (t + 1 + (t >> 8)) >> 8;
}

// Premultiplied source over destination, two pixels.
U16x8 Over(U16x8 s, U16x8 d) {
  return s + Mul255(d, 255 - __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7));
}

// Square roots of four floats, rounded as std::sqrt rounds one.
F32x4 Sqrt(F32x4 v) {
#if defined(__wasm_simd128__)
  return __builtin_bit_cast(F32x4, wasm_f32x4_sqrt(__builtin_bit_cast(v128_t, v)));
#elif defined(__SSE2__)
  return _mm_sqrt_ps(v);
#else
  for (int i = 0; i < 4; ++i)
    v[i] = std::sqrt(v[i]);
  return v;
#endif
}

std::uint8_t Round255(unsigned x, unsigned y) {
  unsigned t = x * y + 128;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// Four pixels at `d` (`s` for the source, `a` for a glow's alphas); the tail of a row goes
// through a small buffer so every pixel takes the same sums.
template <int kSourceBytes, typename Four>
void Rows(std::uint8_t* d, const std::uint8_t* s, int count, Four four) {
  int i = 0;
  for (; i + 4 <= count; i += 4)
    four(d + i * 4, s + i * kSourceBytes);
  if (i == count) return;
  std::uint8_t dt[16] = {}, st[16] = {};
  const int n = count - i;
  std::memcpy(dt, d + i * 4, n * 4);
  std::memcpy(st, s + i * kSourceBytes, n * kSourceBytes);
  four(dt, st);
  std::memcpy(d + i * 4, dt, n * 4);
}

}  // namespace

void Premultiply(std::uint8_t* p, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, p += 4) {
    for (int c = 0; c < 3; ++c)
      p[c] = Round255(p[c], p[3]);
  }
}

void BlendOver(std::uint8_t* dst, const std::uint8_t* src, int count, SDL_Color tint) {
  if (tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255) {
    Rows<4>(dst, src, count, [](std::uint8_t* d, const std::uint8_t* s) {
      std::uint64_t a, b;
      std::memcpy(&a, s, 8);
      std::memcpy(&b, s + 8, 8);
      if (((a | b) & kAlphas) == 0) return;  // all four clear
      if ((a & b & kAlphas) == kAlphas) {    // all four opaque
        std::memcpy(d, s, 16);
        return;
      }
      U8x16 sv = Load(s), dv = Load(d);
      Store(d, Narrow(Over(Low(sv), Low(dv)), Over(High(sv), High(dv))));
    });
    return;
  }
  // A premultiplied colour takes the tint's colour times its alpha; the alpha its alpha.
  const std::uint8_t r = Round255(tint.r, tint.a), g = Round255(tint.g, tint.a),
                     b = Round255(tint.b, tint.a);
  const U16x8 mod = {r, g, b, tint.a, r, g, b, tint.a};
  Rows<4>(dst, src, count, [mod](std::uint8_t* d, const std::uint8_t* s) {
    std::uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + 8, 8);
    if (((a | b) & kAlphas) == 0) return;
    U8x16 sv = Load(s), dv = Load(d);
    Store(d, Narrow(Over(Mul255(Low(sv), mod), Low(dv)), Over(Mul255(High(sv), mod), High(dv))));
  });
}

void AddGlow(std::uint8_t* dst, const std::uint8_t* alpha, int count, SDL_Color color) {
  const U16x8 colour = {color.r, color.g, color.b, 0, color.r, color.g, color.b, 0};
  Rows<1>(dst, alpha, count, [colour](std::uint8_t* d, const std::uint8_t* a) {
    std::uint32_t four;
    std::memcpy(&four, a, 4);
    if (four == 0) return;
    U8x16 av{};
    std::memcpy(&av, &four, 4);
    av = __builtin_shufflevector(av, av, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const U8x16 gain = Narrow(Mul255Down(Low(av), colour), Mul255Down(High(av), colour));
    const U8x16 dv = Load(d);
    const U8x16 sum = dv + gain;
    // A byte that wrapped round is below what it was: it is held at 255.
    Store(d, sum | __builtin_bit_cast(U8x16, sum < dv));
  });
}

void GlowRow(int diameter, int x, int y, int count, std::uint8_t strength, std::uint8_t* alpha) {
  // Distances from the middle in radii, from whole numbers scaled once: a row or a column as
  // far on either side of the middle gets the very same sums.
  const float inverse = 1.0f / diameter;
  const float dy = static_cast<float>(2 * y + 1 - diameter) * inverse;
  const float dy2 = dy * dy;
  // The falloff (1 - d)^2 as a byte, rounded, times the strength without its fraction.
  auto one = [&](int column) {
    const float dx = static_cast<float>(2 * column + 1 - diameter) * inverse;
    const float d = std::min(1.0f, std::sqrt(dx * dx + dy2));
    const unsigned falloff = static_cast<unsigned>((1 - d) * (1 - d) * 255.0f + 0.5f);
    return static_cast<std::uint8_t>(falloff * strength / 255u);
  };
  int i = 0;
  const I32x4 steps = {0, 2, 4, 6};
  for (; i + 4 <= count; i += 4) {
    const I32x4 twice = 2 * (x + i) + 1 - diameter + steps;
    const F32x4 dx = __builtin_convertvector(twice, F32x4) * inverse;
    const F32x4 whole = {1, 1, 1, 1};
    F32x4 d = Sqrt(dx * dx + dy2);
    d = d < whole ? d : whole;
    const I32x4 falloff = __builtin_convertvector((1 - d) * (1 - d) * 255.0f + 0.5f, I32x4);
    const I32x4 t = falloff * strength;
    const I32x4 a = (t + 1 + (t >> 8)) >> 8;
    for (int k = 0; k < 4; ++k)
      alpha[i + k] = static_cast<std::uint8_t>(a[k]);
  }
  for (; i < count; ++i)
    alpha[i] = one(x + i);
}

DirectCanvas::DirectCanvas(SDL_Renderer* renderer, SDL_Surface* surface)
    : renderer_(renderer), surface_(surface) {
  SetClip(nullptr);
}

void DirectCanvas::SetClip(const SDL_Rect* clip) {
  const SDL_Rect whole{0, 0, surface_->w, surface_->h};
  if (!clip || !SDL_IntersectRect(clip, &whole, &clip_)) clip_ = clip ? SDL_Rect{} : whole;
}

bool DirectCanvas::Begin() {
  // What SDL has queued lies under what is written here.
  SDL_RenderFlush(renderer_);
  return !SDL_MUSTLOCK(surface_) || SDL_LockSurface(surface_) == 0;
}

void DirectCanvas::End() {
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
}

void DirectCanvas::Blend(const std::uint8_t* pixels, int w, int h, int x, int y, SDL_Color tint,
                         bool opaque) {
  const SDL_Rect box{x, y, w, h};
  SDL_Rect area;
  if (tint.a == 0 || !SDL_IntersectRect(&box, &clip_, &area) || !Begin()) return;
  const bool copy = opaque && tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
  for (int row = 0; row < area.h; ++row) {
    std::uint8_t* d = Row(area.y + row) + area.x * 4;
    const std::uint8_t* s =
        pixels + (static_cast<std::size_t>(area.y - y + row) * w + (area.x - x)) * 4;
    if (copy) {
      std::memcpy(d, s, static_cast<std::size_t>(area.w) * 4);
    } else {
      BlendOver(d, s, area.w, tint);
    }
  }
  End();
}

std::uint8_t* DirectCanvas::Row(int y) const {
  return static_cast<std::uint8_t*>(surface_->pixels) +
         static_cast<std::size_t>(y) * surface_->pitch;
}

void DirectCanvas::Glow(int diameter, int x, int y, SDL_Color color) {
  const SDL_Rect disc{x, y, diameter, diameter};
  SDL_Rect area;
  if (diameter <= 0 || color.a == 0 || !SDL_IntersectRect(&disc, &clip_, &area) || !Begin()) {
    return;
  }
  row_.resize(static_cast<std::size_t>(area.w));
  const int bottom = area.y + area.h;
  for (int row = area.y; row < bottom; ++row) {
    // The row as far on the other side of the middle has the same alphas: made once for both.
    const int mirror = 2 * y + diameter - 1 - row;
    const bool mirrored = mirror != row && mirror >= area.y && mirror < bottom;
    if (mirrored && mirror < row) continue;
    GlowRow(diameter, area.x - x, row - y, area.w, color.a, row_.data());
    AddGlow(Row(row) + area.x * 4, row_.data(), area.w, color);
    if (mirrored) AddGlow(Row(mirror) + area.x * 4, row_.data(), area.w, color);
  }
  End();
}

}  // namespace pa::sdl
