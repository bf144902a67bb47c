/*
 * Blends the target's local scale, doing nothing once the target is gone.
 */
#include "game/ui/tween_scale.h"

void TweenScale::UpdateAnime(float time) {
  pa::GameObject* obj = target.get();
  if (!obj) return;
  obj->transform()->SetLocalScale(Mix(from, to, ClampedRate(time)));
}
