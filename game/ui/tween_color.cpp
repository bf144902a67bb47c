/*
 * Blends the colour of the target's text or image, doing nothing when neither is there.
 */
#include "game/ui/tween_color.h"

void TweenColor::UpdateAnime(float time) {
  pa::GameObject* obj = target.get();
  if (!obj) return;
  pa::Graphic* graphic = obj->GetComponent<pa::Text>();
  if (!graphic) graphic = obj->GetComponent<pa::Image>();
  if (!graphic) return;
  graphic->SetColor(Mix(from, to, ClampedRate(time)));
}
