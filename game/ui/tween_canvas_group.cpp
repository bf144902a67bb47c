/*
 * Blends the alpha of the target's canvas group, doing nothing when either is missing.
 */
#include "game/ui/tween_canvas_group.h"

void TweenCanvasGroup::UpdateAnime(float time) {
  pa::GameObject* obj = target.get();
  if (!obj) return;
  auto* group = obj->GetComponent<pa::CanvasGroup>();
  if (!group) return;
  group->SetAlpha(Mix(from, to, ClampedRate(time)));
}
