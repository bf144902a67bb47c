/*
 * Keeps keyframes in time order and evaluates the curve between them. The constructor and AddKey
 * maintain that order, and Evaluate needs it for its binary search.
 */
#include "game/ui/tween_curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  // A stable sort leaves keys of equal time in the order given, which decides the values on either
  // side of a jump.
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear() {
  return AnimationCurve({{0, 0, 0, 1}, {1, 1, 1, 0}});
}

void AnimationCurve::AddKey(Keyframe key) {
  // Lands after any keys of the same time, as the stable sort in the constructor would place a
  // later key.
  auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  keys_.insert(at, key);
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  // NaN fails both range checks below, and upper_bound would then return the end, which must not
  // be dereferenced.
  if (std::isnan(time)) return keys_.front().value;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;

  // First key strictly after `time`; the one before it starts the segment.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& a = *(next - 1);
  const Keyframe& b = *next;
  const float dt = b.time - a.time;
  if (dt <= 0 || std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;

  const float s = (time - a.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  // For the linear curve at s = 0.25 the four weights are 0.84375, 0.140625, 0.15625 and
  // -0.046875; with values 0 and 1 and both slopes 1 they add up to 0.25.
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit of time, so they scale with the segment's length.
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}
