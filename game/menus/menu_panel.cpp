#include "game/menus/menu_panel.h"

void ShowMenuPanel(pa::GameObject* panel, TweenAnimation* tweenOpen) {
  panel->SetActive(true);
  if (!tweenOpen) return;
  tweenOpen->StopAllRoutines();
  tweenOpen->Play(false);
}

void HideMenuPanel(pa::GameObject* panel, TweenAnimation* tweenOpen) {
  if (!panel->activeInHierarchy() || !tweenOpen) {
    panel->SetActive(false);
    return;
  }
  pa::Handle<pa::GameObject> obj(panel);
  tweenOpen->PlayWait(true, [obj] {
    if (pa::GameObject* o = obj.get()) o->SetActive(false);
  });
}
