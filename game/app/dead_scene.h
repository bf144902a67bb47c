#pragma once

// Shown after the player's death; a tap returns to the menu scene.

#include "game/ui/touch_event_sender.h"
#include "platform/engine.h"

class DeadScene : public pa::Component {
 public:
  pa::Handle<pa::Graphic> screen;

  void Awake() override;

 private:
  void OnTap(Lattice::Input::TouchEventArgs args);
};
