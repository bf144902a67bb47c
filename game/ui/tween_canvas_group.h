#pragma once

#include "game/ui/tween_base.h"

// Fades the target's canvas group.
class TweenCanvasGroup : public TweenBase {
 public:
  float from = 0;
  float to = 1;

  void UpdateAnime(float time) override;
};
