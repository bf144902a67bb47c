/*
 * Polls the local character's hit points and the record's maximum, redrawing when either changes.
 */
#include "game/battle/view/own_hp_gauge.h"

#include <algorithm>
#include <string>

#include "game/battle/game_manager.h"
#include "game/battle/objects/player_object.h"
#include "game/records/player_data.h"

void OwnHpGauge::LateUpdate() {
  const GameManager* game = GameManager::Instance();
  const PlayerObject* local = game ? game->Player.get() : nullptr;
  const bool there = local && local->Status() && game->playerData;
  if (pa::GameObject* f = frame.get(); f && f->activeSelf() != there) f->SetActive(there);
  if (!there) return;
  // At least 1, which keeps the clamp's bounds in order and the division below off zero.
  const int max = std::max(game->playerData->MaxHP(), 1);
  const int hp = std::clamp(local->Status()->HP, 0, max);
  // The maximum counts too: 50 of 100 fills 0.5, 50 of 200 only 0.25.
  if (hp == shownHp_ && max == shownMax_) return;
  shownHp_ = hp;
  shownMax_ = max;
  if (pa::Image* g = gauge.get())
    g->SetFillAmount(static_cast<float>(hp) / static_cast<float>(max));
  if (pa::Text* t = hpText.get())
    t->SetText("HP " + std::to_string(hp) + " / " + std::to_string(max));
}
