#pragma once

#include "game/battle/objects/event_enemy.h"
#include "platform/engine.h"

// The event boss's hit points across the top of the screen: the shared hit points falling as
// this client's hits land and as every player's writes come back. Hidden until the boss is
// there.
class BossHpGauge : public pa::Component {
 public:
  // A filled image, full at the record's maximum (without one, at the hit points at set-up).
  pa::Handle<pa::Image> gauge;
  pa::Handle<pa::Text> hpText;
  pa::Handle<pa::GameObject> frame;  // shown once a boss is there

  void LateUpdate() override;

 private:
  pa::Handle<EventEnemy> boss_;
  int shown_ = -1;
};
