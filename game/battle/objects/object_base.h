#pragma once

#include <memory>

#include "game/battle/objects/object_status.h"
#include "platform/engine.h"

// Base of every component with fighting values: player characters, enemies, field objects.
// Each starts with a fresh status of defaults; a derived class may fill it in or replace it
// whole (the local player takes the one the game manager builds from the player record).
class ObjectBase : public pa::Component {
 public:
  ObjectBase();

  // Never null.
  const std::shared_ptr<ObjectStatus>& Status() const { return status; }

 protected:
  std::shared_ptr<ObjectStatus> status;
};
