#pragma once

// One hit area: an invisible, short-lived object that offers hits to every fighting object in
// reach, frame by frame, until its hits or its time are used up. Every client creates the same
// areas from the same attack motions and tests them against the objects of its own scene.

#include <cstdint>
#include <string>

#include "platform/engine.h"

class Collision : public pa::Component {
 public:
  int ownerID = 0;  // actor number of the attacker's owner; -1 for an enemy
  int hitNum = 0;   // hits it may still deal
  float radius = 0;
  std::int16_t str = 0;
  pa::Vector2 move;    // added to the position once per frame, not per second
  std::string effect;  // shown at every check while hits remain; empty for none
  float delayTime = 0;
  float damageTime = 0;
  pa::Handle<pa::Transform> ownerObj;  // when set, the area stays on it

  // Seconds a copy of `effect` stays on the field.
  static constexpr float EFFECT_LIFE = 4;

  void Update() override;
};
