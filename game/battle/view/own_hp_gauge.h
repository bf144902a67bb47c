#pragma once

#include "platform/engine.h"

// The local character's hit points out of its record's maximum, as a bar with the numbers;
// hidden until the character is there.
class OwnHpGauge : public pa::Component {
 public:
  pa::Handle<pa::Image> gauge;  // a filled image, full at the maximum
  pa::Handle<pa::Text> hpText;
  pa::Handle<pa::GameObject> frame;  // shown while the character is there

  void LateUpdate() override;

 private:
  int shownHp_ = -1;
  int shownMax_ = -1;
};
