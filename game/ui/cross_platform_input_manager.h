#pragma once

#include "game/app/singleton.h"
#include "platform/engine.h"

// The movement panel of a game scene: one finger dragged over `touchPanel` becomes a movement
// axis, the finger's movement since the last drag report in screen pixels, and (0, 0) when it
// is lifted. A finger resting still reports nothing; a second finger is not followed.
class CrossPlatformInputManager : public Singleton<CrossPlatformInputManager> {
 public:
  pa::Handle<pa::RectTransform> touchPanel;
  // Listeners add their handler and remove it again (the player character does).
  pa::Event<pa::Vector2> Axis;

  void Awake() override;
};
