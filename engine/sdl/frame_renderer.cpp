/*
 * Draws a frame snapshot through an SDL renderer: the cameras with their sprites and lights, then
 * the UI, then the text being composed. TextureFor uploads game textures, and on a software
 * renderer Copy and DrawCamera prefer pictures already scaled, turned or tinted, kept in caches so
 * that SDL does less work per pixel. With a direct canvas those pictures are plain pixels blended
 * straight into the target. Cache entries are stamped with the frame counter that Render advances
 * first, and Evict uses the stamps to drop what is no longer drawn.
 */
#include "engine/sdl/frame_renderer.h"

#include <SDL.h>

#include <spdlog/spdlog.h>
#include "engine/sdl/pixel_blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace pa::sdl {
namespace {

constexpr int kGlowSize = 128;
// Textures no frame has drawn for this long are dropped once nothing else holds them.
constexpr std::uint64_t kEvictAfterFrames = 120;

Uint8 Channel(float v) {
  // Adding 0.5 before the cast rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128. The
  // clamp keeps colours outside 0..1 from wrapping round in a byte.
  return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

SDL_Color ToSdl(Color c) {
  return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

// Turns a rectangle with its origin at the lower left into SDL's y-down form. Edges are rounded,
// not sizes, so neighbours that share an edge neither gap nor overlap: x 0.4 with width 10.2 ends
// at 11, where a neighbour starting at 10.6 begins. On a screen 1600 high, y 100 with height 50
// becomes rows 1450 to 1500.
SDL_Rect ToSdlRect(Rect r, int screenHeight) {
  int x0 = static_cast<int>(std::lround(r.x));
  int x1 = static_cast<int>(std::lround(r.x + r.width));
  int y0 = static_cast<int>(std::lround(screenHeight - (r.y + r.height)));
  int y1 = static_cast<int>(std::lround(screenHeight - r.y));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

FrameRenderer::FrameRenderer(SDL_Renderer* renderer, std::shared_ptr<FontSet> fonts,
                             SDL_Surface* target)
    : renderer_(renderer), text_(renderer, std::move(fonts)) {
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  // Direct drawing writes pixels itself, so it needs the software renderer, a target surface and
  // exactly this byte order. Otherwise direct_ stays null and everything goes through SDL.
  if (software_ && target && target->format->format == SDL_PIXELFORMAT_RGBA32) {
    direct_ = std::make_unique<DirectCanvas>(renderer_, target);
  }
  // Textures keep the game's RGBA byte order on every renderer (measured: converting to
  // ARGB8888 for SDL's software blitters made frames slower, not faster).
  format_ = SDL_PIXELFORMAT_RGBA32;
  text_.SetFormat(format_);
  // A light's glow: bright in the middle, fading smoothly to nothing at its range.
  std::vector<Uint8> pixels(kGlowSize * kGlowSize * 4);
  for (int y = 0; y < kGlowSize; ++y) {
    for (int x = 0; x < kGlowSize; ++x) {
      // Distances are measured from pixel centres, with 1 at the edge of the square. The corners
      // lie further out and are clamped to 1, which gives them alpha 0. Halfway out, the alpha is
      // 0.5 squared, or 64 of 255.
      float dx = (x + 0.5f) / kGlowSize * 2 - 1, dy = (y + 0.5f) / kGlowSize * 2 - 1;
      float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
      float a = (1 - d) * (1 - d);
      Uint8* p = &pixels[(y * kGlowSize + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = Channel(a);
    }
  }
  glow_ = SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_STATIC, kGlowSize, kGlowSize);
  if (glow_) {
    SDL_UpdateTexture(glow_, nullptr, pixels.data(), kGlowSize * 4);
    // Additive blending brightens what lies below in proportion to the glow's alpha, so
    // overlapping lights add up.
    SDL_SetTextureBlendMode(glow_, SDL_BLENDMODE_ADD);
    SDL_SetTextureScaleMode(glow_, SDL_ScaleModeLinear);
  }
}

FrameRenderer::~FrameRenderer() {
  for (auto& [key, t] : textures_)
    SDL_DestroyTexture(t.texture);
  if (glow_) SDL_DestroyTexture(glow_);
}

SDL_Texture* FrameRenderer::TextureFor(const std::shared_ptr<const Texture>& source) {
  // A texture whose pixel buffer is shorter than width x height x 4 is refused, because the upload
  // and Resample read that many bytes.
  if (!source || source->width <= 0 || source->height <= 0 ||
      source->pixels.size() < static_cast<size_t>(source->width) * source->height * 4) {
    return nullptr;
  }
  // The cache is keyed by address and the entry also holds the source, so a cached texture stays
  // alive until Evict drops its entry.
  CachedTexture& entry = textures_[source.get()];
  entry.lastFrame = frame_;
  // The same source with a new version falls through to the upload below and reuses the SDL
  // texture it already has.
  if (entry.texture && entry.source == source && entry.version == source->version) {
    return entry.texture;
  }
  if (entry.texture && entry.source != source) {
    // The address was reused by a new texture.
    SDL_DestroyTexture(entry.texture);
    entry.texture = nullptr;
  }
  if (!entry.texture) {
    entry.texture = SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_STATIC, source->width,
                                      source->height);
    if (!entry.texture) {
      spdlog::error("sdl: cannot make texture {} ({}x{}): {}", source->name, source->width,
                    source->height, SDL_GetError());
      // Removes the entry that the lookup has just made, so the cache holds no entry without a
      // texture and the next draw tries again.
      textures_.erase(source.get());
      return nullptr;
    }
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
  }
  if (format_ == SDL_PIXELFORMAT_RGBA32) {
    SDL_UpdateTexture(entry.texture, nullptr, source->pixels.data(), source->width * 4);
  } else {
    std::vector<Uint8> converted(source->pixels.size());
    SDL_ConvertPixels(source->width, source->height, SDL_PIXELFORMAT_RGBA32, source->pixels.data(),
                      source->width * 4, format_, converted.data(), source->width * 4);
    SDL_UpdateTexture(entry.texture, nullptr, converted.data(), source->width * 4);
  }
  // Source and version are recorded after the upload, so that the next call can tell whether the
  // SDL texture is current.
  entry.source = source;
  entry.version = source->version;
  ++uploads_;
  return entry.texture;
}

std::size_t FrameRenderer::ScaledHash::operator()(const ScaledKey& k) const {
  std::size_t h = std::hash<const void*>()(k.texture);
  for (int v : {static_cast<int>(k.version), k.x, k.y, k.w, k.h, k.outW, k.outH, k.flip, k.degrees,
                k.cx, k.cy, static_cast<int>(k.tint), static_cast<int>(k.direct)}) {
    // Multiplying before each xor makes the position of a field count, so a 10 x 20 part and a 20
    // x 10 one normally hash apart.
    h = h * 1000003u ^ static_cast<std::size_t>(v);
  }
  return h;
}

// `src` of the texture scaled to w x h (and mirrored), in the renderer's byte order.
std::vector<Uint8> FrameRenderer::Resample(const Texture& texture, SDL_Rect src, int w, int h,
                                           int flip) const {
  const Texture* source = &texture;
  // Forces the part inside the texture and to at least one pixel, so the loops below cannot read
  // outside the buffer. In a texture 64 wide, a part at x 60 with width 10 is cut to width 4.
  src.x = std::clamp(src.x, 0, source->width - 1);
  src.y = std::clamp(src.y, 0, source->height - 1);
  src.w = std::clamp(src.w, 1, source->width - src.x);
  src.h = std::clamp(src.h, 1, source->height - src.y);
  // Area average when shrinking (sprites are drawn finer than most screens show them), nearest
  // source pixel when growing; colours weighted by alpha so edges keep no dark fringe.
  std::vector<Uint8> out(static_cast<size_t>(w) * h * 4);
  float fx = static_cast<float>(src.w) / w, fy = static_cast<float>(src.h) / h;
  const Uint8* pixels = source->pixels.data();
  // ARGB8888 keeps blue in the first byte on a little-endian machine.
  const int redByte = format_ == SDL_PIXELFORMAT_RGBA32 ? 0 : 2;
  // A part of one colour (the white square that screens and panels are tinted from) scales to
  // that colour, as the sums below would make it: a backdrop as large as the screen costs a
  // fill, not millions of sums, on the frame its scene opens.
  const Uint8* corner = pixels + (static_cast<size_t>(src.y) * source->width + src.x) * 4;
  bool solid = true;
  for (int y = 0; y < src.h && solid; ++y) {
    const Uint8* p = pixels + (static_cast<size_t>(src.y + y) * source->width + src.x) * 4;
    for (int x = 0; x < src.w && solid; ++x, p += 4)
      solid = std::memcmp(p, corner, 4) == 0;
  }
  if (solid) {
    // A fully transparent part gets zero colour too, as the general path leaves it when the summed
    // alpha is 0.
    Uint8 one[4] = {0, 0, 0, corner[3]};
    if (corner[3] > 0) {
      one[redByte] = corner[0];
      one[1] = corner[1];
      one[2 - redByte] = corner[2];
    }
    for (size_t i = 0; i < out.size(); i += 4)
      std::memcpy(&out[i], one, 4);
    return out;
  }
  for (int y = 0; y < h; ++y) {
    // Mirroring changes where a row is written, not which source rows are averaged, so a flipped
    // copy is an exact mirror of the plain one.
    int ty = flip & SDL_FLIP_VERTICAL ? h - 1 - y : y;
    // Each output row averages source rows y0 up to but not including y1. Shrinking 10 rows to 4
    // takes rows 0-1, 2-4, 5-6 and 7-9. When growing, the range would be empty, so it is widened
    // to one row, and 2 rows drawn as 4 give 0, 0, 1, 1.
    int y0 = src.y + static_cast<int>(y * fy);
    int y1 = std::max(y0 + 1, src.y + static_cast<int>((y + 1) * fy));
    for (int x = 0; x < w; ++x) {
      int tx = flip & SDL_FLIP_HORIZONTAL ? w - 1 - x : x;
      int x0 = src.x + static_cast<int>(x * fx);
      int x1 = std::max(x0 + 1, src.x + static_cast<int>((x + 1) * fx));
      unsigned r = 0, g = 0, b = 0, a = 0, n = 0;
      for (int sy = y0; sy < y1; ++sy) {
        const Uint8* p = pixels + (static_cast<size_t>(sy) * source->width + x0) * 4;
        for (int sx = x0; sx < x1; ++sx, p += 4) {
          // Weighting by alpha keeps the hidden colour of transparent pixels out of the result. An
          // opaque red pixel averaged with a transparent one gives red 65025 / 255 = 255 at alpha
          // 127, not a darker red.
          r += p[0] * p[3];
          g += p[1] * p[3];
          b += p[2] * p[3];
          a += p[3];
          ++n;
        }
      }
      Uint8* d = &out[(static_cast<size_t>(ty) * w + tx) * 4];
      if (a > 0) {
        d[redByte] = static_cast<Uint8>(r / a);
        d[1] = static_cast<Uint8>(g / a);
        d[2 - redByte] = static_cast<Uint8>(b / a);
      }
      // Colour is divided by the summed alpha, but alpha by the pixel count, which is at least 1
      // because both ranges hold at least one pixel.
      d[3] = static_cast<Uint8>(a / n);
    }
  }
  return out;
}

// Returns the cached copy of a texture part at exactly w x h, making it on a miss, or null when
// SDL cannot create its texture. A tint with alpha 0 means that no tint is baked in. Any other
// tint multiplies the colours only, so its alpha is left for the caller to handle.
const FrameRenderer::Scaled* FrameRenderer::ScaledFor(const std::shared_ptr<const Texture>& source,
                                                      SDL_Rect src, int w, int h, int flip,
                                                      SDL_Color tint) {
  const std::uint32_t packed = tint.a == 0 ? 0
                                           : static_cast<std::uint32_t>(tint.r) << 24 |
                                                 static_cast<std::uint32_t>(tint.g) << 16 |
                                                 static_cast<std::uint32_t>(tint.b) << 8 | tint.a;
  // Version and Direct() are part of the key, so changed pixels or a switch between the two ways
  // of drawing lead to a new copy, not to one in the wrong form.
  ScaledKey key{source.get(), source->version, src.x, src.y, src.w, src.h, w, h, flip, 0, 0, 0,
                packed,       Direct()};
  auto it = scaled_.find(key);
  // The entry holds its source weakly. If that texture has died and another now has its address,
  // the lock does not equal `source` and the copy is made again.
  if (it != scaled_.end() && it->second.source.lock() == source) {
    it->second.lastFrame = frame_;
    return &it->second;
  }
  std::vector<Uint8> out = Resample(*source, src, w, h, flip);
  // Opacity is judged before tinting, which is enough because the loop below changes the three
  // colour bytes and leaves alpha alone.
  bool opaque = true;
  for (size_t i = 3; i < out.size() && opaque; i += 4)
    opaque = out[i] == 255;
  if (packed != 0) {
    // The same sums as SDL's colour modulation, so a baked tint draws what a modulated one did.
    const int redByte = format_ == SDL_PIXELFORMAT_RGBA32 ? 0 : 2;
    // The factors are listed in the byte order of the pixels, so that c can index both.
    const Uint8 mod[3] = {redByte == 0 ? tint.r : tint.b, tint.g, redByte == 0 ? tint.b : tint.r};
    for (size_t i = 0; i < out.size(); i += 4) {
      for (int c = 0; c < 3; ++c)
        out[i + c] = static_cast<Uint8>(out[i + c] * mod[c] / 255);
    }
  }
  Scaled entry;
  entry.source = source;
  entry.lastFrame = frame_;
  entry.opaque = opaque;
  // A failure returns before the stale entry is touched. Once the new copy exists, the old texture
  // is destroyed before its entry goes, since erasing the entry does not free it.
  if (!Finish(entry, out, w, h, key.direct)) return nullptr;
  if (it != scaled_.end()) {
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    scaled_.erase(it);
  }
  ++uploads_;
  return &scaled_.insert_or_assign(key, std::move(entry)).first->second;
}

// Stores the picture in the form that its way of drawing needs: pixels and no texture for the
// direct canvas, a texture and no pixels for SDL. DrawCamera tells the two apart by the null
// texture.
bool FrameRenderer::Finish(Scaled& entry, std::vector<Uint8>& pixels, int w, int h, bool direct) {
  if (direct) {
    // Opaque pixels are skipped because multiplying by an alpha of 255 would leave them as they
    // are.
    if (!entry.opaque) Premultiply(pixels.data(), pixels.size() / 4);
    entry.pixels = std::move(pixels);
    return true;
  }
  entry.texture = SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!entry.texture) return false;
  SDL_UpdateTexture(entry.texture, nullptr, pixels.data(), w * 4);
  SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
  return true;
}

// Returns a picture of just the visible part of a light's glow, with `visible` measured from the
// corner of the whole glow square. The pointer goes into a vector that a later call may grow or
// shrink, so it must be used before the next call.
const FrameRenderer::Glow* FrameRenderer::GlowFor(int diameter, SDL_Color color, SDL_Rect visible) {
  const std::uint32_t packed = static_cast<std::uint32_t>(color.r) << 24 |
                               static_cast<std::uint32_t>(color.g) << 16 |
                               static_cast<std::uint32_t>(color.b) << 8 | color.a;
  for (Glow& g : glows_) {
    if (g.diameter == diameter && g.color == packed && g.visible.x == visible.x &&
        g.visible.y == visible.y && g.visible.w == visible.w && g.visible.h == visible.h) {
      g.lastFrame = frame_;
      return &g;
    }
  }
  // A light that moved on the screen leaves its old picture behind: only this frame's are kept.
  std::erase_if(glows_, [&](const Glow& g) {
    // Glows drawn in this frame stay, so several lights in one frame do not push each other out.
    if (g.lastFrame == frame_) return false;
    SDL_DestroyTexture(g.texture);
    return true;
  });
  // The glow's falloff drawn at its size on the screen, as the stretched glow texture was, with
  // the alphas a glow drawn straight into the canvas adds.
  std::vector<Uint8> out(static_cast<size_t>(visible.w) * visible.h * 4);
  std::vector<Uint8> alpha(static_cast<size_t>(visible.w));
  for (int y = 0; y < visible.h; ++y) {
    // Rows and columns are offset by the hidden part: when the viewport cuts 30 rows off the top,
    // the first row made here is row 30 of the whole glow.
    GlowRow(diameter, visible.x, visible.y + y, visible.w, color.a, alpha.data());
    Uint8* p = &out[static_cast<size_t>(y) * visible.w * 4];
    for (int x = 0; x < visible.w; ++x, p += 4) {
      p[0] = color.r;
      p[1] = color.g;
      p[2] = color.b;
      p[3] = alpha[x];
    }
  }
  Glow glow;
  glow.diameter = diameter;
  glow.color = packed;
  glow.visible = visible;
  glow.texture =
      SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_STATIC, visible.w, visible.h);
  // On null the caller falls back to stretching the shared glow texture.
  if (!glow.texture) return nullptr;
  SDL_UpdateTexture(glow.texture, nullptr, out.data(), visible.w * 4);
  SDL_SetTextureBlendMode(glow.texture, SDL_BLENDMODE_ADD);
  ++uploads_;
  glow.lastFrame = frame_;
  glows_.push_back(glow);
  return &glows_.back();
}

// Returns a scaled copy turned by whole degrees about `centre`, which is given in pixels of the
// scaled picture. The tint is not in the key because callers apply it when drawing. Null means
// that the result would be empty or too large, or that SDL could not make its texture, and the
// caller then lets SDL turn the sprite.
const FrameRenderer::Scaled* FrameRenderer::TurnedFor(const std::shared_ptr<const Texture>& source,
                                                      SDL_Rect src, int w, int h, int flip,
                                                      int degrees, SDL_Point centre) {
  ScaledKey key{source.get(), source->version, src.x,    src.y,    src.w, src.h,   w, h,
                flip,         degrees,         centre.x, centre.y, 0,     Direct()};
  auto it = scaled_.find(key);
  if (it != scaled_.end() && it->second.source.lock() == source) {
    it->second.lastFrame = frame_;
    return &it->second;
  }
  // SDL turns clockwise on a y-down screen; points are taken round the pivot `centre`.
  float a = degrees * 0.01745329f, c = std::cos(a), sn = std::sin(a);
  // Turns the four corners about the pivot to find the box that holds the result. A 10 x 4 picture
  // turned 90 degrees about its middle needs roughly 4 x 10 pixels starting near (-2, -5).
  // Flooring and ceiling then widen the box to whole pixels.
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (float px : {0.0f, static_cast<float>(w)}) {
    for (float py : {0.0f, static_cast<float>(h)}) {
      float rx = px - centre.x, ry = py - centre.y;
      float tx = rx * c - ry * sn, ty = rx * sn + ry * c;
      minX = std::min(minX, tx);
      maxX = std::max(maxX, tx);
      minY = std::min(minY, ty);
      maxY = std::max(maxY, ty);
    }
  }
  int bx = static_cast<int>(std::floor(minX)), by = static_cast<int>(std::floor(minY));
  int ow = static_cast<int>(std::ceil(maxX)) - bx, oh = static_cast<int>(std::ceil(maxY)) - by;
  // Limits one turned copy to 1048576 pixels, which bounds the memory and the time of the loop
  // below.
  if (ow <= 0 || oh <= 0 || ow * oh > (1 << 20)) return nullptr;
  std::vector<Uint8> flat = Resample(*source, src, w, h, flip);
  std::vector<Uint8> out(static_cast<size_t>(ow) * oh * 4, 0);
  for (int y = 0; y < oh; ++y) {
    for (int x = 0; x < ow; ++x) {
      // Back through the turn into the unturned, scaled picture; nearest pixel.
      float qx = bx + x + 0.5f, qy = by + y + 0.5f;
      // This is the inverse turn. Going from each output pixel back to the source fills every
      // pixel once, where turning source pixels forward would leave holes.
      float u = qx * c + qy * sn + centre.x, v = -qx * sn + qy * c + centre.y;
      int ix = static_cast<int>(std::floor(u)), iy = static_cast<int>(std::floor(v));
      // Pixels outside the picture keep the zeros they started with, so the corners of the box are
      // transparent.
      if (ix < 0 || iy < 0 || ix >= w || iy >= h) continue;
      std::copy_n(&flat[(static_cast<size_t>(iy) * w + ix) * 4], 4,
                  &out[(static_cast<size_t>(y) * ow + x) * 4]);
    }
  }
  Scaled entry;
  entry.source = source;
  entry.lastFrame = frame_;
  // The box is kept relative to the pivot, so one copy serves the sprite wherever it moves.
  entry.box = {bx, by, ow, oh};
  if (!Finish(entry, out, ow, oh, key.direct)) return nullptr;
  if (it != scaled_.end()) {
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    scaled_.erase(it);
  }
  ++uploads_;
  return &scaled_.insert_or_assign(key, std::move(entry)).first->second;
}

// Draws an unturned part of a texture, from a cached copy where that pays off and through SDL's
// own scaling otherwise. `texture` is the SDL texture made from `source`, and the second path uses
// it.
void FrameRenderer::Copy(const std::shared_ptr<const Texture>& source, SDL_Texture* texture,
                         SDL_Rect src, SDL_FRect dst, int flip, SDL_Color tint) {
  if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) return;
  int x0 = static_cast<int>(std::lround(dst.x)), y0 = static_cast<int>(std::lround(dst.y));
  // The size comes from rounded edges: x 10.4 with width 5.3 covers pixels 10 to 16, so w is 6.
  // Rounding the width alone would give 5 and leave a gap before a neighbour.
  int w = static_cast<int>(std::lround(dst.x + dst.w)) - x0;
  int h = static_cast<int>(std::lround(dst.y + dst.h)) - y0;
  // Copies bigger than this are rare (backgrounds) and scaled by SDL each time, except when
  // drawn straight: then a backdrop as large as the screen is kept too (SDL would stretch it
  // through its slowest blitter every frame), and every copy is one of these.
  constexpr std::int64_t kMaxScaledPixels = 1 << 20;
  const std::int64_t most = Direct() ? std::max(kMaxScaledPixels, screenPixels_) : kMaxScaledPixels;
  // On SDL's path, a part drawn at its own size and not mirrored gains nothing from a copy. The
  // direct canvas needs the pixels in any case, so there every size goes through the cache.
  if (software_ && w > 0 && h > 0 && (Direct() || w != src.w || h != src.h || flip) &&
      static_cast<std::int64_t>(w) * h <= most) {
    if (const Scaled* scaled = ScaledFor(source, src, w, h, flip, {})) {
      SDL_Rect box{x0, y0, w, h};
      SDL_Texture* t = scaled->texture;
      const bool white = tint.r == 255 && tint.g == 255 && tint.b == 255;
      // Only an opaque copy under an opaque, coloured tint is worth baking, since it can then be
      // copied without blending. `scaled` is still read after this second lookup, so inserting an
      // entry must not move the ones already in the map.
      const Scaled* baked = scaled->opaque && tint.a == 255 && !white
                                ? ScaledFor(source, src, w, h, flip, tint)
                                : nullptr;
      if (Direct()) {
        const Scaled& copy = baked ? *baked : *scaled;
        // A baked copy already holds the tint, so it is blended with plain white. Passing the tint
        // again would apply it twice.
        direct_->Blend(copy.pixels.data(), w, h, x0, y0,
                       baked ? SDL_Color{255, 255, 255, 255} : tint, copy.opaque);
        return;
      }
      if (scaled->opaque && tint.a == 255 && (white || baked)) {
        // Opaque ground under a steady tint: the tint is in the copy's pixels, and SDL copies
        // rows instead of blending each pixel.
        if (baked) t = baked->texture;
        // Blend mode and modulation stay on a texture between draws, and the same copy may be
        // drawn next with another tint, so both branches set all of them.
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
      } else {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(t, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(t, tint.a);
      }
      SDL_RenderCopy(renderer_, t, nullptr, &box);
      return;
    }
  }
  // Reached on a hardware renderer, for parts that need no scaling, for pictures above the size
  // limit, and when a copy could not be made. The texture is shared by everything that shows it,
  // so its modulation is set before each draw.
  SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(texture, tint.a);
  if (flip) {
    SDL_RenderCopyExF(renderer_, texture, &src, &dst, 0, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
  } else {
    SDL_RenderCopyF(renderer_, texture, &src, &dst);
  }
}

// Frees pictures that are no longer drawn. Render calls it at the end of a frame, when no pointer
// handed out by ScaledFor, TurnedFor or GlowFor is still in use.
void FrameRenderer::Evict() {
  for (auto it = scaled_.begin(); it != scaled_.end();) {
    // At frame 30, a copy last drawn in frame 27 goes and one drawn in frame 28 stays. A copy
    // whose source has died goes at once, as it can never match a lookup again.
    if (frame_ - it->second.lastFrame > 2 || it->second.source.expired()) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = scaled_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(glows_, [&](const Glow& g) {
    if (frame_ - g.lastFrame <= 2) return false;
    SDL_DestroyTexture(g.texture);
    return true;
  });
  for (auto it = textures_.begin(); it != textures_.end();) {
    // A use count of 1 means that the cache is the last holder. A texture that the game still
    // keeps is not dropped, however long it goes undrawn.
    if (frame_ - it->second.lastFrame > kEvictAfterFrames && it->second.source.use_count() == 1) {
      SDL_DestroyTexture(it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Sets the clip for SDL and for the direct canvas together, because pixels written straight to the
// target do not pass SDL's clip. Null removes the clip from both.
void FrameRenderer::Clip(const SDL_Rect* clip) {
  SDL_RenderSetClipRect(renderer_, clip);
  if (direct_) direct_->SetClip(clip);
}

void FrameRenderer::Render(const FrameSnapshot& frame) {
  // The counter moves before anything is drawn, so all cache entries touched in this frame carry
  // the same stamp.
  ++frame_;
  height_ = frame.screen.y;
  screenPixels_ = static_cast<std::int64_t>(frame.screen.x) * frame.screen.y;
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  // The window may have been resized since the engine laid this frame out.
  if (frame.screen.x > 0 && frame.screen.y > 0 &&
      (outW != frame.screen.x || outH != frame.screen.y)) {
    // Drawing goes on in the snapshot's pixels and SDL scales the result. A frame laid out for 900
    // x 1600 in a 450 x 800 output gets a scale of 0.5 both ways.
    SDL_RenderSetScale(renderer_, static_cast<float>(outW) / frame.screen.x,
                       static_cast<float>(outH) / frame.screen.y);
    unscaled_ = false;
  } else {
    SDL_RenderSetScale(renderer_, 1, 1);
    unscaled_ = true;
  }
  text_.SetDirect(Direct() ? direct_.get() : nullptr);
  Clip(nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  // Bars only where no camera covers the screen: a full-screen camera paints every pixel anyway.
  bool covered = std::any_of(frame.cameras.begin(), frame.cameras.end(), [&](const CameraView& c) {
    // A camera with an orthographic size of 0 or less does not count as cover, because DrawCamera
    // returns without painting its background.
    return c.pixelRect.x <= 0 && c.pixelRect.y <= 0 && c.pixelRect.xMax() >= frame.screen.x &&
           c.pixelRect.yMax() >= frame.screen.y && c.orthographicSize > 0;
  });
  if (!covered) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  for (const CameraView& camera : frame.cameras)
    DrawCamera(frame, camera);
  // The last camera leaves its viewport as the clip, and the last UI graphic may leave its own, so
  // the clip is removed before each following layer.
  Clip(nullptr);
  for (const UiGraphic& g : frame.ui)
    DrawUi(frame, g);
  Clip(nullptr);
  DrawComposition(frame);
  // A sweep every 30 frames is enough in normal play. The size test adds one in any frame that
  // ends with more than 4096 scaled copies, as continuous resizing or turning can produce.
  if (frame_ % 30 == 0 || scaled_.size() > 4096) Evict();
}

// Paints one camera's viewport: its background, then the sprites in snapshot order, then the
// lights on top. Everything is clipped to the viewport, so several cameras can share the screen.
void FrameRenderer::DrawCamera(const FrameSnapshot& frame, const CameraView& camera) {
  SDL_Rect view = ToSdlRect(camera.pixelRect, height_);
  if (view.w <= 0 || view.h <= 0 || camera.orthographicSize <= 0) return;
  Clip(&view);
  SDL_Color bg = ToSdl(camera.background);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
  SDL_RenderFillRect(renderer_, &view);

  // Pixels per world unit, as the orthographic size is half the height of the view: 1600 pixels at
  // size 5 give 1600 / 10 = 160.
  float k = camera.pixelRect.height / (2 * camera.orthographicSize);
  float cx = view.x + view.w * 0.5f, cy = view.y + view.h * 0.5f;
  // World y grows upwards and screen y downwards, so the y term is subtracted. With a 900 x 1600
  // view, k = 160 and the camera at the origin, the point (1, 2) lands at (610, 480).
  auto toScreen = [&](float wx, float wy) {
    return SDL_FPoint{cx + (wx - camera.position.x) * k, cy - (wy - camera.position.y) * k};
  };
  float viewLeft = static_cast<float>(view.x), viewTop = static_cast<float>(view.y);
  float viewRight = viewLeft + view.w, viewBottom = viewTop + view.h;

  for (const WorldSprite& s : frame.sprites) {
    if (!s.image || s.color.a <= 0) continue;
    SDL_Texture* tex = TextureFor(s.image.texture);
    if (!tex) continue;
    const Rect& r = s.image.rect;
    float ppu = s.image.pixelsPerUnit > 0 ? s.image.pixelsPerUnit : 100;
    float w = r.width / ppu * s.scale.x, h = r.height / ppu * s.scale.y;
    // The sprite's edges relative to its pivot, in world units. A negative scale makes w or h
    // negative and swaps the two edges, which is why the corner below is picked with min and max.
    float x0 = -s.image.pivot.x * w, x1 = x0 + w;
    float y0 = -s.image.pivot.y * h, y1 = y0 + h;
    // The game turns sprites about z only: the angle is read from the quaternion, and SDL
    // turns clockwise on a y-down screen.
    float degrees = 2.0f * std::atan2(s.rotation.z, s.rotation.w) * 57.29578f;
    // Cull what lies wholly outside the viewport: a circle round the pivot holds the sprite
    // whatever its turn.
    float reach = (std::fabs(w) + std::fabs(h)) * k;
    SDL_FPoint pivot = toScreen(s.position.x, s.position.y);
    if (pivot.x + reach < viewLeft || pivot.x - reach > viewRight || pivot.y + reach < viewTop ||
        pivot.y - reach > viewBottom) {
      continue;
    }
    SDL_Color tint = ToSdl(s.color);
    // A mirrored sprite with a negative scale is mirrored twice, so the two cancel out.
    bool mirrorX = s.flipX != (w < 0);
    bool mirrorY = s.flipY != (h < 0);
    // The top-left corner on the screen is the smallest x and the largest y in the world.
    SDL_FPoint corner = toScreen(s.position.x + std::min(x0, x1), s.position.y + std::max(y0, y1));
    SDL_FRect dst{corner.x, corner.y, std::fabs(w) * k, std::fabs(h) * k};
    // SDL takes the turning point relative to the top-left of the destination, not as a screen
    // position.
    SDL_FPoint centre{pivot.x - corner.x, pivot.y - corner.y};
    SDL_Rect src{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                 static_cast<int>(r.height)};
    int flip = (mirrorX ? SDL_FLIP_HORIZONTAL : 0) | (mirrorY ? SDL_FLIP_VERTICAL : 0);
    // Angles this small are drawn as unturned, which lets the sprite use Copy and its cache.
    if (std::fabs(degrees) < 0.01f) {
      Copy(s.image.texture, tex, src, dst, flip, tint);
      continue;
    }
    if (software_) {
      // Turned copies are cached per whole degree: a held pose costs nothing after its first
      // frame, and a spinning effect no more than SDL's own turning would.
      int w = static_cast<int>(std::lround(dst.w)), h = static_cast<int>(std::lround(dst.h));
      // The angle passed below is negated because the game counts anticlockwise with y up: a
      // sprite at 30 degrees asks for -30.
      SDL_Point at{static_cast<int>(std::lround(centre.x)),
                   static_cast<int>(std::lround(centre.y))};
      const Scaled* turned = w > 0 && h > 0 ? TurnedFor(s.image.texture, src, w, h, flip,
                                                        static_cast<int>(std::lround(-degrees)), at)
                                            : nullptr;
      if (turned) {
        // The turned box is relative to the pivot, so adding the pivot's rounded position places
        // it on the screen.
        SDL_Rect box{static_cast<int>(std::lround(pivot.x)) + turned->box.x,
                     static_cast<int>(std::lround(pivot.y)) + turned->box.y, turned->box.w,
                     turned->box.h};
        // A null texture means that the copy holds premultiplied pixels for the direct canvas. It
        // is blended as not opaque, since a turned picture has transparent corners.
        if (!turned->texture) {
          direct_->Blend(turned->pixels.data(), box.w, box.h, box.x, box.y, tint, false);
          continue;
        }
        SDL_SetTextureColorMod(turned->texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(turned->texture, tint.a);
        SDL_RenderCopy(renderer_, turned->texture, nullptr, &box);
        continue;
      }
    }
    // SDL turns the sprite itself on a hardware renderer, or when TurnedFor gave no copy.
    SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(tex, tint.a);
    SDL_RenderCopyExF(renderer_, tex, &src, &dst, -degrees, &centre,
                      static_cast<SDL_RendererFlip>(flip));
  }

  if (!glow_) return;
  for (const LightView& light : frame.lights) {
    if (light.type == Light::Type::Directional || light.range <= 0) continue;
    SDL_FPoint c = toScreen(light.position.x, light.position.y);
    float radius = light.range * k;
    SDL_FRect dst{c.x - radius, c.y - radius, radius * 2, radius * 2};
    SDL_Color col = ToSdl(light.color);
    // Additive, and gentle: a light brightens what is under it without bleaching it.
    col.a = Channel(0.35f * std::clamp(light.intensity, 0.0f, 3.0f));
    if (software_) {
      int x0 = static_cast<int>(std::lround(dst.x)), y0 = static_cast<int>(std::lround(dst.y));
      int size = static_cast<int>(std::lround(dst.x + dst.w)) - x0;
      if (Direct()) {
        // Added straight into the canvas, only inside the viewport, made as it is added: a
        // light whose range breathes is a new picture every frame.
        direct_->Glow(size, x0, y0, col);
        continue;
      }
      // Only the part inside the viewport, at its size on the screen, made once while the
      // light holds its place on the screen: SDL stretches nothing each frame.
      SDL_Rect whole{x0, y0, size, size}, visible{};
      // A light whose square does not touch the viewport is skipped before any picture is made for
      // it.
      if (size <= 0 || !SDL_IntersectRect(&whole, &view, &visible)) continue;
      // The same area seen from the glow's own corner: a glow at x -30 in a viewport that starts
      // at 0 has its part begin at 30.
      SDL_Rect part{visible.x - x0, visible.y - y0, visible.w, visible.h};
      if (const Glow* glow = GlowFor(size, col, part)) {
        SDL_RenderCopy(renderer_, glow->texture, nullptr, &visible);
        continue;
      }
    }
    // Stretches the shared white glow, coloured through modulation, when the renderer is not
    // software or no picture could be made.
    SDL_SetTextureColorMod(glow_, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(glow_, col.a);
    SDL_RenderCopyF(renderer_, glow_, nullptr, &dst);
  }
}

void FrameRenderer::DrawUi(const FrameSnapshot& frame, const UiGraphic& g) {
  const UiView& v = g.view;
  if (v.color.a <= 0) return;
  if (v.clipped) {
    SDL_Rect clip = ToSdlRect(v.clipRect, height_);
    if (clip.w <= 0 || clip.h <= 0) return;
    Clip(&clip);
  } else {
    // The previous graphic may have left a clip, so an unclipped one has to remove it.
    Clip(nullptr);
  }
  float x = v.screenRect.x, w = v.screenRect.width, h = v.screenRect.height;
  // The screen rectangle is measured from the bottom, so its upper edge, y + h, is what becomes
  // the top in SDL's coordinates.
  float y = height_ - (v.screenRect.y + h);
  if (v.kind == UiView::Kind::Text) {
    // The outline is rounded to whole pixels, so one thinner than half a pixel is passed as 0.
    text_.Draw(frame.TextOf(g), x, y, w, h, v.fontPixels, v.alignment, v.bold, v.color,
               static_cast<int>(std::lround(v.outlinePixels)), v.outlineColor);
    return;
  }
  DrawImage(g, x, y, w, h);
}

// Draws one UI image in the way its type asks for. Simple, sliced, tiled and straight fills end in
// Copy and share its cached pictures. Radial fills are built as triangles, because their edge is
// not a rectangle.
void FrameRenderer::DrawImage(const UiGraphic& g, float x, float y, float w, float h) {
  const UiView& v = g.view;
  SDL_Color tint = ToSdl(v.color);
  SDL_Texture* tex = g.image ? TextureFor(g.image.texture) : nullptr;
  const Rect& r = g.image.rect;
  // Without a usable texture the image is a flat box in its own colour. Straight fills still
  // shorten it: a vertical fill of 0.25 from the bottom on a box 100 high moves y down by 75 and
  // leaves a height of 25.
  if (!tex) {
    if (v.imageType == Image::Type::Filled && v.fillMethod == Image::FillMethod::Horizontal) {
      if (v.fillOrigin == 1) x += w * (1 - v.fillAmount);
      w *= v.fillAmount;
    } else if (v.imageType == Image::Type::Filled && v.fillMethod == Image::FillMethod::Vertical) {
      if (v.fillOrigin != 1) y += h * (1 - v.fillAmount);
      h *= v.fillAmount;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, tint.r, tint.g, tint.b, tint.a);
    SDL_FRect box{x, y, w, h};
    SDL_RenderFillRectF(renderer_, &box);
    return;
  }
  SDL_FRect src{r.x, r.y, r.width, r.height};
  auto copy = [&](SDL_FRect s, SDL_FRect d) {
    if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0) return;
    // The source part is at least one pixel wide and high, so a thin slice of a filled image still
    // has something to show after rounding.
    SDL_Rect si{static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(s.y)),
                std::max(1, static_cast<int>(std::lround(s.w))),
                std::max(1, static_cast<int>(std::lround(s.h)))};
    Copy(g.image.texture, tex, si, d, 0, tint);
  };

  switch (v.imageType) {
    case Image::Type::Simple: {
      SDL_FRect dst{x, y, w, h};
      if (v.preserveAspect && r.width > 0 && r.height > 0) {
        // The smaller ratio makes the whole sprite fit, and the rest is split evenly. A 100 x 50
        // sprite in a 300 x 300 box is scaled by 3 to 300 x 150 and starts 75 pixels down.
        float scale = std::min(w / r.width, h / r.height);
        dst = {x + (w - r.width * scale) * 0.5f, y + (h - r.height * scale) * 0.5f, r.width * scale,
               r.height * scale};
      }
      copy(src, dst);
      return;
    }
    case Image::Type::Sliced: {
      // Sprites carry no border of their own: the corners are the outer 45 % of the shorter
      // side, which holds the round corners of every panel and button of the art kit.
      float b = 0.45f * std::min(r.width, r.height);
      float scale = std::clamp(std::min(w / r.width, h / r.height), 0.0f, 4.0f);
      // Corners scale with the image but take at most half of either side, so opposite corners
      // cannot overlap. A 100 x 100 sprite has b = 45, and drawn at 300 x 60 its scale is 0.6 and
      // its corners are 27 pixels.
      float d = std::min({b * scale, w * 0.5f, h * 0.5f});
      const float sx[4] = {r.x, r.x + b, r.x + r.width - b, r.x + r.width};
      const float sy[4] = {r.y, r.y + b, r.y + r.height - b, r.y + r.height};
      const float dx[4] = {x, x + d, x + w - d, x + w};
      const float dy[4] = {y, y + d, y + h - d, y + h};
      // The four cuts on each axis make nine parts. Corners keep one scale on both axes while the
      // edges and the middle stretch, and parts left without area are skipped by `copy`.
      for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
          copy({sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]},
               {dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]});
        }
      }
      return;
    }
    case Image::Type::Tiled: {
      for (float ty = y; ty < y + h; ty += r.height) {
        for (float tx = x; tx < x + w; tx += r.width) {
          // Tiles are drawn at one source pixel per screen pixel, and the last in a row or column
          // is cropped, not squeezed: a 64-pixel sprite across 150 pixels gives 64, 64 and 22.
          float cw = std::min(r.width, x + w - tx), ch = std::min(r.height, y + h - ty);
          copy({r.x, r.y, cw, ch}, {tx, ty, cw, ch});
        }
      }
      return;
    }
    case Image::Type::Filled:
      break;
  }

  float f = std::clamp(v.fillAmount, 0.0f, 1.0f);
  if (f <= 0) return;
  if (v.fillMethod == Image::FillMethod::Horizontal) {
    bool fromRight = v.fillOrigin == 1;
    // Source and destination are cut by the same fraction, so the picture is uncovered and not
    // squashed. A quarter fill from the right on a box 200 wide draws its last 50 pixels.
    copy({fromRight ? r.x + r.width * (1 - f) : r.x, r.y, r.width * f, r.height},
         {fromRight ? x + w * (1 - f) : x, y, w * f, h});
    return;
  }
  if (v.fillMethod == Image::FillMethod::Vertical) {
    bool fromTop = v.fillOrigin == 1;
    // Texture rows run downwards, so filling from the bottom keeps the last rows of the source and
    // the lower part of the box.
    copy({r.x, fromTop ? r.y : r.y + r.height * (1 - f), r.width, r.height * f},
         {x, fromTop ? y : y + h * (1 - f), w, h * f});
    return;
  }
  // Radial fills: a fan from the centre, clockwise from the origin side (0 bottom, 1 left,
  // 2 top, 3 right), over a quarter, a half or the whole turn.
  float sweep = v.fillMethod == Image::FillMethod::Radial90    ? 0.5f
                : v.fillMethod == Image::FillMethod::Radial180 ? 1.0f
                                                               : 2.0f;
  sweep *= std::numbers::pi_v<float> * f;
  // With y pointing down, a quarter turn points to the bottom and growing angles run clockwise, so
  // origins 0 to 3 start at the bottom, left, top and right.
  float start =
      std::numbers::pi_v<float> * 0.5f + (v.fillOrigin % 4) * std::numbers::pi_v<float> * 0.5f;
  float tw = static_cast<float>(g.image.texture->width),
        th = static_cast<float>(g.image.texture->height);
  // The same unit coordinates give the screen position and the place in the texture, which keeps
  // the picture still while the fan opens over it.
  auto vertex = [&](float ux, float uy) {  // ux, uy in 0..1 over the rect, y down
    SDL_Vertex vx;
    vx.position = {x + ux * w, y + uy * h};
    vx.color = tint;
    vx.tex_coord = {(r.x + ux * r.width) / tw, (r.y + uy * r.height) / th};
    return vx;
  };
  constexpr int kSteps = 48;
  std::vector<SDL_Vertex> fan;
  fan.reserve(kSteps * 3);
  auto edge = [&](float a) {
    // The point where a ray from the centre leaves the unit square.
    float dx = std::cos(a), dy = std::sin(a);
    // Scaling the ray until its longer component is 0.5 puts its end on the square's border. At 45
    // degrees it reaches the corner (1, 1), and at 0 degrees the middle of the right side.
    float t = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
    return std::pair<float, float>{0.5f + dx * t, 0.5f + dy * t};
  };
  // The number of triangles follows the fill, so their angle stays about the same: a full turn
  // uses 48 steps of 7.5 degrees and half of it 24.
  int steps = std::max(2, static_cast<int>(kSteps * f));
  for (int i = 0; i < steps; ++i) {
    auto [ax, ay] = edge(start + sweep * i / steps);
    auto [bx, by] = edge(start + sweep * (i + 1) / steps);
    fan.push_back(vertex(0.5f, 0.5f));
    fan.push_back(vertex(ax, ay));
    fan.push_back(vertex(bx, by));
  }
  // The tint is in the vertex colours. Modulation left over from an earlier Copy would multiply
  // with it, so it is reset to white.
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  SDL_RenderGeometry(renderer_, tex, fan.data(), static_cast<int>(fan.size()), nullptr, 0);
}

// Shows the text that an input method is still composing, on a strip near the bottom and above
// everything else. On a screen 1600 high the band is 96 pixels and begins at 1446.4. Below a
// height of about 667 the minimum of 40 takes over.
void FrameRenderer::DrawComposition(const FrameSnapshot& frame) {
  if (frame.composition.empty()) return;
  float w = static_cast<float>(frame.screen.x), h = static_cast<float>(frame.screen.y);
  float band = std::max(40.0f, h * 0.06f);
  SDL_FRect strip{0, h - band * 1.6f, w, band};
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 20, 16, 36, 220);
  SDL_RenderFillRectF(renderer_, &strip);
  text_.Draw(frame.composition, strip.x + band * 0.3f, strip.y, strip.w - band * 0.6f, strip.h,
             band * 0.6f, TextAnchor::MiddleLeft, false, {1, 1, 1, 1});
  SDL_SetRenderDrawColor(renderer_, 255, 220, 90, 255);
  // The underline has the same side margins as the text and marks it as not yet committed.
  SDL_FRect underline{strip.x + band * 0.3f, strip.y + strip.h - 6, strip.w - band * 0.6f, 3};
  SDL_RenderFillRectF(renderer_, &underline);
}

}  // namespace pa::sdl
