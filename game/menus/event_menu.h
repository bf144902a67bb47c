#pragma once

#include "game/menus/i_menu.h"
#include "game/ui/touch_event_sender.h"
#include "game/ui/tween_animation.h"
#include "platform/engine.h"

// The menu of the Event mode: asks the backend whether a boss with hit points is out there
// and offers the battle against it, or says there is none.
class EventMenu : public pa::Component, public IMenu {
 public:
  // Seconds a successful answer stays good before the next opening asks again.
  static constexpr float QUERY_INTERVAL = 60;

  pa::Handle<pa::Image> battleButton;
  pa::Handle<pa::Text> errorText;
  pa::Handle<TweenAnimation> tweenOpen;
  // Engine time of the last successful query; so far back that the first opening asks.
  float updateTime = -3600;

  void Open() override;
  void Close() override;

  void Awake() override;

 private:
  void CheckEvent();
  void StartEvent(Lattice::Input::TouchEventArgs e);
};
