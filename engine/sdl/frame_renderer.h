#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/sdl/frame_snapshot.h"
#include "engine/sdl/text_renderer.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace pa::sdl {

// Draws a frame with one SDL renderer (a window's or a software surface's). Order: bars (black)
// over the whole screen, each camera's background inside its viewport, the world sprites in
// draw-list order clipped to the viewport, the lights as additive glows, then the UI canvas.
class FrameRenderer {
 public:
  FrameRenderer(SDL_Renderer* renderer, std::shared_ptr<FontSet> fonts);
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
  void DrawCamera(const FrameSnapshot& frame, const CameraView& camera);
  void DrawUi(const FrameSnapshot& frame, const UiGraphic& g);
  void DrawImage(const UiGraphic& g, float x, float y, float w, float h);
  void DrawComposition(const FrameSnapshot& frame);
  void Evict();

  SDL_Renderer* renderer_;
  TextRenderer text_;
  SDL_Texture* glow_ = nullptr;
  std::unordered_map<const Texture*, CachedTexture> textures_;
  std::uint64_t frame_ = 0;
  std::uint64_t uploads_ = 0;
  int height_ = 0;  // screen height, to turn y up into SDL's y down
};

}  // namespace pa::sdl
