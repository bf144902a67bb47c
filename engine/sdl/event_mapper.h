#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/presenter.h"

union SDL_Event;

namespace pa::sdl {

// Turns SDL's events into the engine's platform input.
//
//   focus gained / lost                 -> Focus(true / false)
//   minimised, sent to the background   -> Pause(true)
//   restored, back in the foreground    -> Pause(false)   (each change reported once)
//   window closed, SDL_QUIT             -> Quit()
//   drawable size changed               -> ScreenSize(w, h)
//   left mouse button and mouse motion  -> pointer 0
//   fingers                             -> pointers 1, 2, ... (lowest free id, kept per finger)
//   text typed / composed               -> TextInput / composition shown by the presenter
//   Backspace, Return                   -> TextBackspace, TextSubmit
//
// SDL also turns every touch into a synthetic mouse event (which == SDL_TOUCH_MOUSEID): those
// are dropped, so that one touch is one pointer. Positions become screen pixels with the origin
// at the lower left; fingers come as fractions of the whole window and are scaled here.
class EventMapper {
 public:
  // Window size in SDL's window units and in drawable pixels (they differ on high-DPI screens).
  void SetSizes(int windowW, int windowH, int pixelW, int pixelH);
  void Map(const SDL_Event& event, InputSink& input);

  // A rectangle of screen pixels (origin lower left) in window units with the origin at the
  // top left, as SDL and a page place their text input.
  Rect ToWindow(Rect pixels) const;
  // A point in window units (origin top left) in screen pixels (origin lower left).
  Vector2 FromWindow(float x, float y) const;

  const std::string& composition() const { return composition_; }
  // What a page's own text input is composing (it bypasses SDL's events).
  void SetComposition(std::string text) { composition_ = std::move(text); }
  bool paused() const { return paused_; }

 private:
  Vector2 FromFinger(float fx, float fy) const;
  int PointerFor(std::int64_t finger, bool create);
  void ReleaseFinger(std::int64_t finger);
  void SetPaused(bool paused, InputSink& input);

  int windowW_ = 1, windowH_ = 1, pixelW_ = 1, pixelH_ = 1;
  bool mouseDown_ = false;
  bool paused_ = false;
  std::vector<std::pair<std::int64_t, int>> fingers_;  // finger id -> pointer id
  std::string composition_;
};

}  // namespace pa::sdl
