#pragma once

#include "game/ui/tween_base.h"

// Slides a UI element's anchored position. Only x and y move; z of `from` and `to` is ignored.
class TweenPosition : public TweenBase {
 public:
  pa::Vector3 from;
  pa::Vector3 to;

  void UpdateAnime(float time) override;
};
