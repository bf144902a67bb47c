#pragma once

// The screen shown instead of the title when the game's data cannot be opened: it says what is
// wrong and where, and a tap ends the run. Nothing of the game is started behind it.

#include "game/ui/touch_event_sender.h"
#include "platform/engine.h"

class StartupProblemScene : public pa::Component {
 public:
  // The full-screen element whose tap ends the run.
  pa::Handle<pa::Graphic> screen;

  void Awake() override;

 private:
  void OnTap(Lattice::Input::TouchEventArgs args);
};
