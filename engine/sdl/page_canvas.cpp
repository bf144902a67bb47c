#include "engine/sdl/page_canvas.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(void, pa_put_canvas, (const void* pixels, int w, int h), {
  var canvas = Module["canvas"];
  if (canvas.width != w || canvas.height != h) {
    canvas.width = w;
    canvas.height = h;
  }
  var ctx = Module["paCanvasContext"];
  if (!ctx || ctx.canvas !== canvas) {
    ctx = canvas.getContext("2d", {alpha: false});
    Module["paCanvasContext"] = ctx;
  }
  // A view of the frame where it lies in the game's memory, not a copy of its megabytes; made
  // again each frame, since the memory's buffer is replaced when it grows.
  ctx.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4), w, h),
                   0, 0);
});
// clang-format on

}  // namespace

namespace pa::sdl {

std::unique_ptr<PageCanvas> PageCanvas::Make(SDL_Window* window, std::string& error) {
  std::unique_ptr<PageCanvas> canvas(new PageCanvas(window));
  if (!canvas->Open(error)) return nullptr;
  return canvas;
}

PageCanvas::~PageCanvas() {
  Close();
}

bool PageCanvas::Open(std::string& error) {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  if (!Make(surface, renderer, error)) return false;
  surface_ = surface;
  renderer_ = renderer;
  return true;
}

bool PageCanvas::Make(SDL_Surface*& surface, SDL_Renderer*& renderer, std::string& error) const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  if (w <= 0 || h <= 0) {
    error = "the page's canvas has no size";
    return false;
  }
  // Bytes R, G, B, A in memory: the order of the page's image data.
  surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
  if (!surface) {
    error = std::string("no surface for the page's canvas: ") + SDL_GetError();
    return false;
  }
  renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    error = std::string("no renderer for the page's canvas: ") + SDL_GetError();
    SDL_FreeSurface(surface);
    return false;
  }
  return true;
}

void PageCanvas::Close() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  renderer_ = nullptr;
  surface_ = nullptr;
}

bool PageCanvas::Follow(std::string& error) {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  if (w == surface_->w && h == surface_->h) return false;
  // What cannot be made at the new size leaves the old canvas drawing, stretched.
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  if (!Make(surface, renderer, error)) return false;
  Close();
  surface_ = surface;
  renderer_ = renderer;
  return true;
}

void PageCanvas::Present() {
  pa_put_canvas(surface_->pixels, surface_->w, surface_->h);
}

}  // namespace pa::sdl
