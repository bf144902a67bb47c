#pragma once

#include <vector>

#include "game/ui/touch_event_sender.h"
#include "game/ui/tween_animation.h"
#include "platform/engine.h"

class FieldObject;

// The Zonbi scene's panel: the room's lives and stage, the countdown of the pause, the
// game-over text, the local player's points and hit-point gauge, and the buy panel of the
// field object the player stands at. It only reads the rules and the records.
class ZonbiInfo : public pa::Component {
 public:
  static constexpr float BUY_DISTANCE = 1.0f;  // world units from an object to be offered it

  pa::Handle<pa::Text> life;
  pa::Handle<pa::Text> stage;
  pa::Handle<pa::Text> time;
  pa::Handle<pa::Text> gameend;
  pa::Handle<pa::Text> point;
  pa::Handle<pa::Text> keyPoint;
  pa::Handle<pa::Text> keyTitle;
  pa::Handle<pa::GameObject> buyButton;
  pa::Handle<TweenAnimation> tweenBuy;
  std::vector<pa::Handle<FieldObject>> fieldObjects;
  pa::Handle<FieldObject> currentObj;
  pa::Handle<pa::Image> hpGauge;

  void Buy(Lattice::Input::TouchEventArgs e);

  void Awake() override;
  void Update() override;

 private:
  void ShowBuyPanel(FieldObject* offered);
  void HideBuyPanel();
};
