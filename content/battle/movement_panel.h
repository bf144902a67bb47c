#pragma once

// The movement panel of the game scenes: the lower part of the screen takes the drags, and a
// stick shows them. The stick rests at the bottom centre; a press brings it under the finger
// and its knob leans the way the finger goes.

#include "game/ui/cross_platform_input_manager.h"
#include "platform/engine.h"

namespace pa::content::battle {

// The panel as a child of a screen-space canvas. "MovementPanel" is its object's name.
CrossPlatformInputManager* BuildMovementPanel(Transform& canvas);

// Shows the finger on the panel: moves `stickBase` to the press and `stickKnob` along the
// drag, at most `reach` design units from the centre; back to rest on release.
class StickView : public Component {
 public:
  Handle<RectTransform> touchPanel;
  Handle<RectTransform> stickBase;
  Handle<RectTransform> stickKnob;
  Handle<CanvasGroup> group;
  float reach = 90;
  float idleAlpha = 0.55f;

  void Awake() override;

 private:
  void Press(const PointerEventData& e);
  void Lean(const PointerEventData& e);
  void Rest();
  Vector2 restPosition_;
};

}  // namespace pa::content::battle
