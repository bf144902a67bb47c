/*
 * Polls the event boss's hit points each frame and redraws bar and text when they change.
 */
#include "game/battle/view/boss_hp_gauge.h"

#include <algorithm>
#include <string>

#include "game/records/event_boss.h"

void BossHpGauge::LateUpdate() {
  if (!boss_) boss_ = pa::Object::FindObjectOfType<EventEnemy>();
  EventEnemy* b = boss_.get();
  if (pa::GameObject* f = frame.get(); f && f->activeSelf() != (b != nullptr)) f->SetActive(b);
  if (!b) return;
  // Overkill counts as 0, so hp never equals the initial -1 and the first value draws.
  const int hp = std::max(b->Status()->HP, 0);
  if (hp == shown_) return;
  shown_ = hp;
  if (pa::Image* g = gauge.get())
    g->SetFillAmount(EventBossRecord::GaugeFill(hp, b->maxHP, b->startHP));
  if (pa::Text* t = hpText.get()) t->SetText(EventBossRecord::HpText(hp, b->maxHP));
}
