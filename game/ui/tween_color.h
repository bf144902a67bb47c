#pragma once

#include "game/ui/tween_base.h"

// Colours the target's text, or its image when it has no text.
class TweenColor : public TweenBase {
 public:
  pa::Color from = pa::Color::white();
  pa::Color to = pa::Color::white();

  void UpdateAnime(float time) override;
};
