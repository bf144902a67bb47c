#pragma once

#include <SDL_pixels.h>
#include <SDL_rect.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/sdl/frame_snapshot.h"
#include "engine/sdl/text_renderer.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace pa::sdl {

class DirectCanvas;

// Draws a frame with one SDL renderer (a window's or a software surface's). Order: bars (black)
// over the whole screen, each camera's background inside its viewport, the world sprites in
// draw-list order clipped to the viewport, the lights as additive glows, then the UI canvas.
class FrameRenderer {
 public:
  // `target`, when given, is the RGBA32 surface a software `renderer` draws on: sprites, texts
  // and lights' glows are then blended straight into its pixels.
  FrameRenderer(SDL_Renderer* renderer, std::shared_ptr<FontSet> fonts,
                SDL_Surface* target = nullptr);
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  void Render(const FrameSnapshot& frame);

  TextRenderer& text() { return text_; }
  // Textures uploaded since start (a steady scene uploads nothing after its first frame).
  std::uint64_t uploads() const { return uploads_; }

 private:
  struct CachedTexture {
    std::shared_ptr<const Texture> source;
    SDL_Texture* texture = nullptr;
    std::uint32_t version = 0;
    std::uint64_t lastFrame = 0;
  };
  SDL_Texture* TextureFor(const std::shared_ptr<const Texture>& texture);
  // Copies part of a texture into a screen box, tinted and mirrored as asked. The software
  // renderer gets copies scaled (and mirrored) once and cached, so a steady frame only blends.
  void Copy(const std::shared_ptr<const Texture>& source, SDL_Texture* texture, SDL_Rect src,
            SDL_FRect dst, int flip, SDL_Color tint);
  struct Scaled;
  // `tint` other than none (alpha 0) is multiplied into the copy's colours once.
  const Scaled* ScaledFor(const std::shared_ptr<const Texture>& source, SDL_Rect src, int w, int h,
                          int flip, SDL_Color tint);
  // A copy's pixels for drawing straight into the canvas (premultiplied) or as a texture.
  bool Finish(Scaled& entry, std::vector<Uint8>& pixels, int w, int h, bool direct);
  struct Glow;
  // The part `visible` (from its top-left) of a light's glow `diameter` pixels across, its
  // colour and strength in the pixels: a texture for an additive copy with no modulation.
  const Glow* GlowFor(int diameter, SDL_Color color, SDL_Rect visible);
  // The copy turned about `centre`; its box is where it goes, from the pivot.
  const Scaled* TurnedFor(const std::shared_ptr<const Texture>& source, SDL_Rect src, int w, int h,
                          int flip, int degrees, SDL_Point centre);
  std::vector<Uint8> Resample(const Texture& texture, SDL_Rect src, int w, int h, int flip) const;
  void DrawCamera(const FrameSnapshot& frame, const CameraView& camera);
  void DrawUi(const FrameSnapshot& frame, const UiGraphic& g);
  void DrawImage(const UiGraphic& g, float x, float y, float w, float h);
  void DrawComposition(const FrameSnapshot& frame);
  void Evict();
  // Where the renderer (and the direct canvas) may draw; null for the whole screen.
  void Clip(const SDL_Rect* clip);
  // Drawing straight into the canvas: a software renderer's surface is known and this frame
  // is laid out at its size.
  bool Direct() const { return direct_ && unscaled_; }

  SDL_Renderer* renderer_;
  std::unique_ptr<DirectCanvas> direct_;
  bool unscaled_ = true;  // this frame's layout is the renderer's output size
  TextRenderer text_;
  SDL_Texture* glow_ = nullptr;
  std::unordered_map<const Texture*, CachedTexture> textures_;
  struct ScaledKey {
    const Texture* texture;
    std::uint32_t version;
    int x, y, w, h, outW, outH, flip;
    int degrees, cx, cy;     // turned copies only
    std::uint32_t tint = 0;  // a colour multiplied in, R G B A from the high byte; 0 for none
    bool direct = false;     // pixels for the direct canvas rather than a texture
    bool operator==(const ScaledKey&) const = default;
  };
  struct ScaledHash {
    std::size_t operator()(const ScaledKey& k) const;
  };
  struct Scaled {
    std::weak_ptr<const Texture> source;
    SDL_Texture* texture = nullptr;
    std::uint64_t lastFrame = 0;
    SDL_Rect box{};
    bool opaque = false;        // every pixel's alpha is 255
    std::vector<Uint8> pixels;  // premultiplied, for the direct canvas (no texture then)
  };
  std::unordered_map<ScaledKey, Scaled, ScaledHash> scaled_;
  struct Glow {
    int diameter = 0;
    std::uint32_t color = 0;
    SDL_Rect visible{};
    SDL_Texture* texture = nullptr;
    std::uint64_t lastFrame = 0;
  };
  std::vector<Glow> glows_;
  bool software_ = false;
  Uint32 format_ = SDL_PIXELFORMAT_RGBA32;
  std::uint64_t frame_ = 0;
  std::uint64_t uploads_ = 0;
  int height_ = 0;                 // screen height, to turn y up into SDL's y down
  std::int64_t screenPixels_ = 0;  // the largest copy kept when drawing straight
};

}  // namespace pa::sdl
