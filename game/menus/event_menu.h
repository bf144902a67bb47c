#pragma once

#include <functional>

#include "game/menus/i_menu.h"
#include "game/ui/touch_event_sender.h"
#include "game/ui/tween_animation.h"
#include "platform/cloud.h"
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
  // The boss the battle is against, as the fight takes it (the first live one): its picture
  // and its hit points, shown only while it is offered.
  pa::Handle<pa::Image> bossImage;
  pa::Handle<pa::Text> bossHpText;
  // The picture of a boss by its "enemyid"; set with the scene, which knows the art.
  std::function<pa::SpriteRef(int enemyid)> bossLook;
  // Engine time of the last successful query; so far back that the first opening asks.
  float updateTime = -3600;

  void Open() override;
  void Close() override;

  void Awake() override;

 private:
  void CheckEvent();
  // Shows `record`'s look and hit points, or hides them when there is no usable boss.
  void ShowBoss(const pa::CloudObject* record);
  void StartEvent(Lattice::Input::TouchEventArgs e);
};
