#pragma once

#include "game/menus/i_menu.h"
#include "game/ui/tween_animation.h"
#include "platform/engine.h"

// Stands in for a menu whose own screen has not been made yet: a panel saying it is coming,
// which opens and closes like every other menu.
class ComingMenu : public pa::Component, public IMenu {
 public:
  pa::Handle<TweenAnimation> tweenOpen;

  void Open() override;
  void Close() override;

  void Awake() override;
};
