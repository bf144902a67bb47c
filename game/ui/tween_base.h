#pragma once

#include "game/ui/tween_curve.h"
#include "platform/engine.h"

// One animated property of one object. A TweenAnimation on the same object drives every tween
// it carries on one clock; a tween never runs by itself.
class TweenBase : public pa::Component {
 public:
  pa::Handle<pa::GameObject> target;
  float startTime = 0;      // seconds into the animation at which this tween begins
  float animationTime = 0;  // seconds it lasts
  AnimationCurve curve = AnimationCurve::Linear();

  // The curve at this tween's progress; a tween of no length is always at its end.
  float GetRate(float time) const;

  // Applies the tween's state at `time` seconds into the animation.
  virtual void UpdateAnime(float time) = 0;

 protected:
  // Tweens take no frame callbacks of their own.
  TweenBase() : pa::Component(false) {}

  // The rate cut to [0, 1], so a curve that overshoots still ends on the end values.
  float ClampedRate(float time) const { return pa::Mathf::Clamp01(GetRate(time)); }
};
