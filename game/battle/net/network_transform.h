#pragma once

// Lets the master client push an object's 2D position to the other players at a fixed
// interval, for objects whose owner may not be the one who moves them.

#include "platform/engine.h"
#include "platform/room.h"

class NetworkTransform : public pa::Component {
 public:
  pa::Handle<pa::NetworkView> networkView;
  float updateTime = 0.5f;  // sends per second
  float delay = 0;          // seconds since the last send

  void Awake() override;
  void Update() override;
  // The remote call "UpdatePositionRPC".
  void UpdatePositionRPC(pa::Vector2 pos);
};
