/*
 * Puts entries under the content area and plays the panel's animation forwards to open and
 * backwards to close.
 */
#include "game/ui/scroll_list.h"

void ScrollList::SetContent(pa::GameObject* obj) {
  pa::Transform* parent = content.get();
  if (!obj || !parent) return;
  obj->transform()->SetParent(parent, false);
}

void ScrollList::Open() {
  if (TweenAnimation* a = anime.get()) a->Play(false);
}

void ScrollList::Close() {
  if (TweenAnimation* a = anime.get()) a->Play(true);
}
