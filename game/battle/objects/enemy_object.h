#pragma once

#include "game/battle/objects/i_collision_hit.h"
#include "game/battle/objects/object_base.h"
#include "platform/engine.h"

// Base of the enemies: the zombies of Zonbi mode and the event boss. An enemy that has died
// plays its dying motion once and then lies dead.
class EnemyObject : public ObjectBase, public ICollisionHit {
 public:
  static constexpr int DEAD_ANIME = 9000;       // "state" of the dying motion
  static constexpr int DEAD_IDLE_ANIME = 9001;  // "state" of the lying-dead motion

  pa::Handle<pa::Animator> animator;
  float scale = 1;  // body radius for hit tests; the event boss copies it into its status
  bool dead = false;

 protected:
  // The death motion step, run in every late step: once dead, the dying motion, then the
  // lying-dead motion when it has played to its end.
  void DeadAnimation();
  int State() const;
  void SetState(int value);
};
