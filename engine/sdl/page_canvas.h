#pragma once

// The page's software drawing at the canvas's own pixels. SDL draws a page's software frames
// into a framebuffer as large as the canvas's CSS size, which a phone's browser then stretches
// over its device pixels (three per CSS pixel on many phones): text comes out blurred. This
// canvas is a surface of the device pixels instead, drawn by SDL's software renderer and put
// into the page's canvas as it is.

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/engine/math.h"

namespace pa::sdl {

class PageCanvas {
 public:
  // A surface of the window's pixels with a software renderer over it; null with a reason.
  static std::unique_ptr<PageCanvas> Make(SDL_Window* window, std::string& error);
  ~PageCanvas();
  PageCanvas(const PageCanvas&) = delete;
  PageCanvas& operator=(const PageCanvas&) = delete;

  SDL_Renderer* renderer() const { return renderer_; }
  SDL_Surface* surface() const { return surface_; }
  Vector2Int size() const { return {surface_->w, surface_->h}; }
  // Follows the window's pixel size: true when the canvas (and its renderer) changed; false
  // when it had not, or with `error` when a canvas of the new size could not be made.
  bool Follow(std::string& error);
  // Puts the drawn frame into the page's canvas.
  void Present();

 private:
  explicit PageCanvas(SDL_Window* window) : window_(window) {}
  bool Open(std::string& error);
  bool Make(SDL_Surface*& surface, SDL_Renderer*& renderer, std::string& error) const;
  void Close();

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

}  // namespace pa::sdl
