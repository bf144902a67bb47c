#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/sdl/frame_renderer.h"
#include "engine/sdl/frame_snapshot.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace pa::sdl {

// SDL's software renderer drawing onto a memory surface: screenshots, headless pictures and
// pixel tests, with no display at all.
class SoftwareCanvas {
 public:
  static std::unique_ptr<SoftwareCanvas> Make(Vector2Int size, std::shared_ptr<FontSet> fonts,
                                              std::string& error);
  ~SoftwareCanvas();

  // Draws the frame, first resizing the surface to the frame's screen when it differs.
  bool Render(const FrameSnapshot& frame, std::string& error);
  bool WritePng(const std::string& path, std::string& error) const;

  int width() const;
  int height() const;
  // R, G, B, A of a pixel, y counted from the top row.
  std::uint32_t PixelAt(int x, int y) const;
  FrameRenderer& renderer() { return *renderer_; }

 private:
  SoftwareCanvas() = default;
  bool Resize(Vector2Int size, std::string& error);

  std::shared_ptr<FontSet> fonts_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<FrameRenderer> renderer_;
};

}  // namespace pa::sdl
