#pragma once

#include "game/ui/tween_animation.h"
#include "platform/engine.h"

// How every menu panel opens and closes: shown, then its opening tween played forward; closed
// by playing that tween backwards and hiding the panel at its end.

// A closing still running is stopped first, so it cannot hide the reopened panel afterwards.
void ShowMenuPanel(pa::GameObject* panel, TweenAnimation* tweenOpen);
// A panel that is not shown, or has no tween, is hidden at once.
void HideMenuPanel(pa::GameObject* panel, TweenAnimation* tweenOpen);

// Covers the screen and then loads the game scene in place of the menu scene. A second tap
// while the screen is being covered does nothing, so the game is never loaded twice.
void StartGameScene(const char* scene);
