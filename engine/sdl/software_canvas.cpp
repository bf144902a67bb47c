/*
 * Renders frame snapshots into an RGBA surface in memory and reads the result back as a PNG or as
 * single pixels. Make produces a canvas only if its first Resize succeeds, and Render calls Resize
 * again so that the surface follows the frame's screen. The surface, the SDL renderer on it and
 * the frame renderer depend on one another in that order, so they are replaced and released
 * together.
 */
#include "engine/sdl/software_canvas.h"

#include <SDL.h>

#include "engine/sdl/png_writer.h"

namespace pa::sdl {

std::unique_ptr<SoftwareCanvas> SoftwareCanvas::Make(Vector2Int size,
                                                     std::shared_ptr<FontSet> fonts,
                                                     std::string& error) {
  std::unique_ptr<SoftwareCanvas> canvas(new SoftwareCanvas());
  canvas->fonts_ = std::move(fonts);
  if (!canvas->Resize(size, error)) return nullptr;
  return canvas;
}

SoftwareCanvas::~SoftwareCanvas() {
  renderer_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (surface_) SDL_FreeSurface(surface_);
}

// Keeps the present surface when the size already matches; otherwise the earlier picture is lost.
// Sides from 1 to 16384 are accepted.
bool SoftwareCanvas::Resize(Vector2Int size, std::string& error) {
  if (size.x <= 0 || size.y <= 0 || size.x > 16384 || size.y > 16384) {
    error = "bad picture size " + std::to_string(size.x) + "x" + std::to_string(size.y);
    return false;
  }
  if (surface_ && surface_->w == size.x && surface_->h == size.y) return true;
  // Released from the top down: the frame renderer uses the SDL renderer, which draws into the
  // surface.
  renderer_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (surface_) SDL_FreeSurface(surface_);
  sdl_ = nullptr;
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface_) {
    error = std::string("cannot make a surface: ") + SDL_GetError();
    return false;
  }
  sdl_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdl_) {
    error = std::string("cannot make the software renderer: ") + SDL_GetError();
    return false;
  }
  renderer_ = std::make_unique<FrameRenderer>(sdl_, fonts_, surface_);
  return true;
}

bool SoftwareCanvas::Render(const FrameSnapshot& frame, std::string& error) {
  if (!Resize(frame.screen, error)) return false;
  renderer_->Render(frame);
  // SDL may still hold queued drawing, so it is carried out here before WritePng or PixelAt reads
  // the surface.
  SDL_RenderFlush(sdl_);
  return true;
}

bool SoftwareCanvas::WritePng(const std::string& path, std::string& error) const {
  // The software renderer leaves alpha as it blended; a screenshot is opaque.
  SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGBA32, 0);
  if (!copy) {
    error = std::string("cannot copy the picture: ") + SDL_GetError();
    return false;
  }
  auto* p = static_cast<std::uint8_t*>(copy->pixels);
  // Works on the copy, so the canvas keeps its blended alpha. Rows are stepped by pitch, which may
  // be larger than four bytes times the width.
  for (int y = 0; y < copy->h; ++y) {
    for (int x = 0; x < copy->w; ++x)
      p[y * copy->pitch + x * 4 + 3] = 255;
  }
  bool ok = pa::sdl::WritePng(path, copy->w, copy->h, p, copy->pitch, error);
  SDL_FreeSurface(copy);
  return ok;
}

int SoftwareCanvas::width() const {
  return surface_ ? surface_->w : 0;
}
int SoftwareCanvas::height() const {
  return surface_ ? surface_->h : 0;
}

// Outside the picture the result is 0, the same as a fully transparent black pixel. Red 255, green
// 128, blue 0, alpha 255 gives 0xFF8000FF.
std::uint32_t SoftwareCanvas::PixelAt(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
  const auto* p = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
  Uint8 r = 0, g = 0, b = 0, a = 0;
  SDL_GetRGBA(*reinterpret_cast<const Uint32*>(p), surface_->format, &r, &g, &b, &a);
  return (std::uint32_t{r} << 24) | (std::uint32_t{g} << 16) | (std::uint32_t{b} << 8) | a;
}

}  // namespace pa::sdl
