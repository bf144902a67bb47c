#pragma once

#include "platform/engine.h"

// On a camera: shows the world as a portrait design screen of `width` x `height` pixels at
// `pixelPerUnit`, whatever the phone's shape: a wider screen gets bars left and right, a
// taller one bars at the top and bottom. Set once, when the component is created; a later
// change of the screen's size is not followed.
class StableAspect : public pa::Component {
 public:
  pa::Handle<pa::Camera> cam;
  float width = 900;
  float height = 1600;
  float pixelPerUnit = 100;

  void Awake() override;
};
