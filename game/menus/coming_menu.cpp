#include "game/menus/coming_menu.h"

void ComingMenu::Awake() {
  gameObject()->SetActive(false);
  if (TweenAnimation* t = tweenOpen.get()) t->SetUp();
}

void ComingMenu::Open() {
  gameObject()->SetActive(true);
  if (TweenAnimation* t = tweenOpen.get()) {
    // A close still running must not hide the panel once the opening has played.
    t->StopAllRoutines();
    t->Play(false);
  }
}

void ComingMenu::Close() {
  TweenAnimation* t = tweenOpen.get();
  if (!gameObject()->activeInHierarchy() || !t) {
    gameObject()->SetActive(false);
    return;
  }
  pa::Handle<pa::GameObject> obj(gameObject());
  t->PlayWait(true, [obj] {
    if (pa::GameObject* o = obj.get()) o->SetActive(false);
  });
}
