#pragma once

// The page's own text input for the focused entry. A phone raises its keyboard only for a real
// input element that has the focus, and an input method (Japanese) composes only into one; so
// while an entry has the focus an invisible input element lies over it on the canvas. What is
// typed there comes back to the game as the desktop's typing does: text, Backspace, Return,
// and the composition shown in the entry until it is confirmed.

#include "platform/engine/math.h"

namespace pa {
class InputSink;
}
namespace pa::sdl {
class EventMapper;
}

namespace pa::sdl::web {

// Makes the page's input element and watches the canvas's touches for entries; `events` maps
// the canvas's CSS pixels to the game's and outlives the page.
void SetUpTextInput(const EventMapper& events);
// `entry` in the canvas's CSS pixels from its top left corner.
void ShowTextInput(Rect entry);
void HideTextInput();
// Hands what the page's input reported since the last frame to the game.
void TakeTextInput(InputSink& input, EventMapper& events);

}  // namespace pa::sdl::web
