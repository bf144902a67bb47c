#pragma once

#include "platform/engine.h"

// The walls and closed barriers of a field, for the local player's character: every frame,
// after the movement panel has moved it, a character that stepped onto a wall is put back,
// sliding along the wall. The walls are the navigation obstacles the zombies walk round.
class FieldWalls : public pa::Component {
 public:
  void Update() override;

 private:
  pa::Vector2 last_;
  bool known_ = false;
};
