/*
 * Translates one SDL event at a time into calls on the InputSink that the caller hands to Map.
 * Positions pass through FromWindow or FromFinger, which rely on the sizes last given to SetSizes,
 * so that call must come first and again after a resize. Between events it remembers the held
 * mouse button, the pause state, the finger-to-pointer table and the text being composed, and
 * these decide whether a later event is passed on.
 */
#include "engine/sdl/event_mapper.h"

#include <SDL.h>

#include <algorithm>

namespace pa::sdl {

void EventMapper::SetSizes(int windowW, int windowH, int pixelW, int pixelH) {
  // Sizes below 1 become 1, since FromWindow and ToWindow divide by them.
  windowW_ = std::max(1, windowW);
  windowH_ = std::max(1, windowH);
  pixelW_ = std::max(1, pixelW);
  pixelH_ = std::max(1, pixelH);
}

// Scales to drawable pixels, then flips y. With a 450 x 800 window and 900 x 1600 pixels, (100,
// 200) becomes (200, 1200).
Vector2 EventMapper::FromWindow(float x, float y) const {
  float px = x * pixelW_ / windowW_;
  float py = y * pixelH_ / windowH_;
  return {px, pixelH_ - py};
}

Rect EventMapper::ToWindow(Rect pixels) const {
  // The inverse scale of FromWindow. The rectangle's upper edge, yMax, becomes the y of its
  // top-left corner.
  const float sx = static_cast<float>(windowW_) / pixelW_;
  const float sy = static_cast<float>(windowH_) / pixelH_;
  return {pixels.x * sx, (pixelH_ - pixels.yMax()) * sy, pixels.width * sx, pixels.height * sy};
}

Vector2 EventMapper::FromFinger(float fx, float fy) const {
  return {fx * pixelW_, pixelH_ - fy * pixelH_};
}

int EventMapper::PointerFor(std::int64_t finger, bool create) {
  for (auto& [f, id] : fingers_) {
    if (f == finger) return id;
  }
  if (!create) return -1;
  // Ids start at 1 because 0 is the mouse. If fingers hold 1 and 2 and the first lifts, the next
  // finger gets 1 again.
  int id = 1;
  while (std::any_of(fingers_.begin(), fingers_.end(), [id](auto& p) { return p.second == id; })) {
    ++id;
  }
  fingers_.emplace_back(finger, id);
  return id;
}

void EventMapper::ReleaseFinger(std::int64_t finger) {
  std::erase_if(fingers_, [finger](auto& p) { return p.first == finger; });
}

void EventMapper::SetPaused(bool paused, InputSink& input) {
  // SDL announces one change through several events, such as entering the background, so a
  // repeated state is dropped here.
  if (paused_ == paused) return;
  paused_ = paused;
  input.Pause(paused);
}

void EventMapper::Map(const SDL_Event& e, InputSink& input) {
  switch (e.type) {
    case SDL_QUIT:
      input.Quit();
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      SetPaused(true, input);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      SetPaused(false, input);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          input.Focus(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          input.Focus(false);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          SetPaused(true, input);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          SetPaused(false, input);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          input.Quit();
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = true;
      input.PointerDown(0,
                        FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      // A release whose press was not passed on is dropped, which keeps downs and ups paired.
      if (!mouseDown_) break;
      mouseDown_ = false;
      input.PointerUp(0,
                      FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      input.PointerMove(0,
                        FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_FINGERDOWN: {
      int id = PointerFor(e.tfinger.fingerId, true);
      input.PointerDown(id, FromFinger(e.tfinger.x, e.tfinger.y));
      break;
    }
    case SDL_FINGERMOTION: {
      int id = PointerFor(e.tfinger.fingerId, false);
      // PointerFor gives -1 for a finger with no recorded press, and its movement is ignored.
      if (id > 0) input.PointerMove(id, FromFinger(e.tfinger.x, e.tfinger.y));
      break;
    }
    case SDL_FINGERUP: {
      int id = PointerFor(e.tfinger.fingerId, false);
      if (id > 0) input.PointerUp(id, FromFinger(e.tfinger.x, e.tfinger.y));
      // The id is freed only after PointerUp has used it.
      ReleaseFinger(e.tfinger.fingerId);
      break;
    }
    case SDL_TEXTEDITING:
      composition_ = e.edit.text;
      break;
    case SDL_TEXTINPUT:
      // Committed text ends the composition, so Backspace and Return reach the game again.
      composition_.clear();
      input.TextInput(e.text.text);
      break;
    case SDL_KEYDOWN:
      // While the input method composes, its own keys edit the composition.
      if (!composition_.empty()) break;
      if (e.key.keysym.sym == SDLK_BACKSPACE) input.TextBackspace();
      if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) input.TextSubmit();
      break;
    default:
      break;
  }
}

}  // namespace pa::sdl
