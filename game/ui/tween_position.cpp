#include "game/ui/tween_position.h"

void TweenPosition::UpdateAnime(float time) {
  pa::GameObject* obj = target.get();
  if (!obj) return;
  // Only UI elements have an anchored position; a plain object is left alone.
  auto* rect = dynamic_cast<pa::RectTransform*>(obj->transform());
  if (!rect) return;
  pa::Vector3 p = Mix(from, to, ClampedRate(time));
  rect->SetAnchoredPosition({p.x, p.y});
}
