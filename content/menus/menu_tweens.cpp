#include "content/menus/menu_tweens.h"

#include "game/ui/tween_animation.h"
#include "game/ui/tween_canvas_group.h"
#include "game/ui/tween_position.h"

namespace pa::content::menus {

namespace {
constexpr float kPanelSlide = 0.3f;  // seconds a menu takes to slide and fade in
}  // namespace

TweenAnimation* AddOpenTweens(GameObject* menu) {
  menu->AddComponent<CanvasGroup>();
  auto* fade = menu->AddComponent<TweenCanvasGroup>();
  fade->target = menu;
  fade->animationTime = kPanelSlide;
  fade->from = 0;
  fade->to = 1;
  auto* slide = menu->AddComponent<TweenPosition>();
  slide->target = menu;
  slide->animationTime = kPanelSlide;
  slide->from = {0, -80, 0};
  slide->to = {0, 0, 0};
  // Quick at first, settling gently.
  slide->curve = AnimationCurve({{0, 0, 0, 2}, {1, 1, 0, 0}});
  return menu->AddComponent<TweenAnimation>();
}

}  // namespace pa::content::menus
