#pragma once

#include <memory>
#include <vector>

#include "game/battle/objects/object_status.h"
#include "platform/engine.h"

// Base of every component with fighting values: player characters, enemies, field objects.
// Each starts with a fresh status of defaults; a derived class may fill it in or replace it
// whole (the local player takes the one the game manager builds from the player record).
class ICollisionHit;

class ObjectBase : public pa::Component {
 public:
  ObjectBase();
  ~ObjectBase() override;

  // Never null.
  const std::shared_ptr<ObjectStatus>& Status() const { return status; }

  struct HitTarget {
    ObjectBase* body;
    ICollisionHit* hit;
  };
  // The fighting objects on active objects that take hits, in creation order: what a search
  // of the scene for ObjectBase would find, from a list kept as they are made and destroyed,
  // so a hit area does not look through every object of the scene each frame.
  static void CollectHitTargets(std::vector<HitTarget>& out);

 protected:
  std::shared_ptr<ObjectStatus> status;
};
