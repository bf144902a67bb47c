#pragma once

// How the menus of the menu scene come and go.

#include "platform/engine.h"

class TweenAnimation;

namespace pa::content::menus {

// Every menu fades in while rising a little into place, and leaves the same way backwards.
TweenAnimation* AddOpenTweens(GameObject* menu);

}  // namespace pa::content::menus
