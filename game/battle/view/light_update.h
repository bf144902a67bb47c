#pragma once

#include "platform/engine.h"

// Makes the light on its object breathe: its range swings from 6 to 10 units and back, one
// second each way, on game time.
class LightUpdate : public pa::Component {
 public:
  pa::Handle<pa::Light> light;

  void Awake() override;
  void Update() override;
};
