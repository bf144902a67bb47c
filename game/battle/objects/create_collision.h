#pragma once

// Creates the hit areas of an attack at the moment of its blow. The attack motions of the
// character and enemy templates call "SetCollision" with the attack's type.

#include "platform/engine.h"
#include "platform/room.h"

class ObjectBase;

class CreateCollision : public pa::Component {
 public:
  // Gives the attacker's owner actor number; enemies have none and use type 1 only.
  pa::Handle<pa::NetworkView> networkView;
  pa::Handle<ObjectBase> objBase;  // gives the strength

  void Awake() override;
  // Any type outside the table creates nothing.
  void SetCollision(int type);
};
