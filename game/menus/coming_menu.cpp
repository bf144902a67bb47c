/*
 * Hides the panel at start and leaves its opening and closing to the shared panel helpers,
 * animated by tweenOpen.
 */
#include "game/menus/coming_menu.h"

#include "game/menus/menu_panel.h"

void ComingMenu::Awake() {
  gameObject()->SetActive(false);
  if (TweenAnimation* t = tweenOpen.get()) t->SetUp();
}

void ComingMenu::Open() {
  ShowMenuPanel(gameObject(), tweenOpen.get());
}

void ComingMenu::Close() {
  HideMenuPanel(gameObject(), tweenOpen.get());
}
