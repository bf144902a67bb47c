#pragma once

// The edges of a battle field: the local player's character never leaves `area`. Remote copies
// follow their owners, who keep to the same edges.

#include "platform/engine.h"

class FieldBounds : public pa::Component {
 public:
  pa::Rect area;  // world units

  // Every frame, after the movement panel has moved the character and before its position is
  // sent to the others.
  void Update() override;

  pa::Vector3 Clamp(pa::Vector3 position) const;
};
