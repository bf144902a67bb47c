#pragma once

// Marks a networked player object; it only looks up its network view. The room service's
// synchronisation component carries what moves.

#include "platform/engine.h"
#include "platform/room.h"

class NetworkPlayer : public pa::Component {
 public:
  pa::Handle<pa::NetworkView> networkView;
  pa::Vector3 correctPlayerPos;
  pa::Quaternion correctPlayerRot = pa::Quaternion::identity();

  void Awake() override { networkView = GetComponent<pa::NetworkView>(); }
};
