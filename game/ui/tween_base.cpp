/*
 * Maps the shared animation time to a tween's own progress and reads its curve there.
 */
#include "game/ui/tween_base.h"

float TweenBase::GetRate(float time) const {
  if (animationTime == 0) return 1;
  // With startTime 0.2 and animationTime 0.4, time 0.3 gives progress 0.25; before the start the
  // progress is negative.
  return curve.Evaluate((time - startTime) / animationTime);
}
