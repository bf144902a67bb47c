#pragma once

// Easing curves of the tweens: keys with tangents, evaluated as a cubic Hermite between keys.

#include <vector>

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys are kept sorted by time.
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // The tweens' default: a straight line from (0, 0) to (1, 1).
  static AnimationCurve Linear();

  // Outside its keys the curve holds the first or last key's value; with no key it is 0. An
  // infinite tangent on either side of a segment makes it a step that holds the left value.
  float Evaluate(float time) const;

  const std::vector<Keyframe>& keys() const { return keys_; }
  void AddKey(Keyframe key);

 private:
  std::vector<Keyframe> keys_;
};
