#pragma once

#include "platform/engine.h"

// The auto button shows whether the local character attacks by itself: lit and pressed in
// while it does, as it was made while it does not. It follows the character's flag, so a walk
// that switches automatic attack off puts the button back up too.
class AutoButtonLook : public pa::Component {
 public:
  static constexpr float PRESSED_SCALE = 0.9f;

  pa::Handle<pa::Image> button;
  pa::SpriteRef normal;  // the look while off
  pa::SpriteRef lit;     // the look while on

  void LateUpdate() override;

 private:
  int shown_ = -1;  // the state last drawn: -1 none yet, 0 off, 1 on
};
