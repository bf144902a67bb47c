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

  // Weighted so that rate 0 gives exactly `a` and rate 1 exactly `b`: a play ends on the very
  // values that were set, not one rounding away from them.
  static float Mix(float a, float b, float t) { return a * (1 - t) + b * t; }
  static pa::Vector3 Mix(pa::Vector3 a, pa::Vector3 b, float t) {
    return {Mix(a.x, b.x, t), Mix(a.y, b.y, t), Mix(a.z, b.z, t)};
  }
  static pa::Color Mix(pa::Color a, pa::Color b, float t) {
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
  }
};
