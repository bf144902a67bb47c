#include "game/ui/tween_scale.h"

void TweenScale::UpdateAnime(float time) {
  pa::GameObject* obj = target.get();
  if (!obj) return;
  obj->transform()->SetLocalScale(pa::Vector3::Lerp(from, to, ClampedRate(time)));
}
