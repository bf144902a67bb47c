/*
 * A tween between two local scales, both one unless set.
 */
#pragma once

#include "game/ui/tween_base.h"

// Scales the target's transform.
class TweenScale : public TweenBase {
 public:
  pa::Vector3 from = pa::Vector3::one();
  pa::Vector3 to = pa::Vector3::one();

  void UpdateAnime(float time) override;
};
